#pragma once

#include "register/BatchEvent.h"
#include "register/SqlConnection.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace cardgen {

// The register's events, stored append-only (the schema refuses to change or
// delete one). Each call runs inside the caller's transaction.
class EventLog {
public:
    explicit EventLog(SqlConnection& connection) noexcept : connection_(connection) {}

    // Inside a write transaction: gives the event its sequence number and hashes
    // after the last one and stores it.
    BatchEvent append(BatchEvent event);
    // The events after seq in order, a page at a time, each read in place; stops when
    // visit gives false.
    void read(std::int64_t after, const std::function<bool(const BatchEvent&)>& visit);
    // The same, each event as it is stored, read in place (the audit's walk).
    void readStored(std::int64_t after, const std::function<bool(const StoredEvent&)>& visit);
    // The events of one batch, newest first.
    [[nodiscard]] std::vector<BatchEvent> ofBatch(std::int64_t batch);

private:
    void select(const std::string& where, const std::vector<SqlValue>& parameters,
                const std::function<bool(const StoredEvent&)>& visit);

    SqlConnection& connection_;
};

} // namespace cardgen
