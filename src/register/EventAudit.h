#pragma once

#include "register/BatchEvent.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cardgen {

// An event as it was when someone kept its sequence number and hash elsewhere.
struct KeptEvent {
    std::int64_t seq = 0;
    std::string hash;
};

// Walks the event log in order and finds the first event that breaks the chain:
// one whose hash does not match its fields, whose previous hash is not the hash of
// the event before it, or that does not follow it by one.
class EventAudit {
public:
    explicit EventAudit(std::optional<KeptEvent> expected = std::nullopt) : expected_(std::move(expected)) {}

    // Takes the next event; false once the chain is broken (the rest need not be read).
    bool add(const StoredEvent& event);
    bool add(const BatchEvent& event);
    // After the last event: whether the chain holds (and holds the kept event as it was).
    bool finish();

    [[nodiscard]] std::int64_t count() const noexcept { return count_; }
    [[nodiscard]] std::int64_t lastSeq() const noexcept { return lastSeq_; }
    [[nodiscard]] const std::string& lastHash() const noexcept { return lastHash_; }
    // The first event that does not match, when that is what broke the chain.
    [[nodiscard]] std::optional<std::int64_t> brokenAt() const noexcept { return brokenAt_; }
    // What is wrong, one sentence; empty while nothing is.
    [[nodiscard]] const std::string& problem() const noexcept { return problem_; }

private:
    bool broken(std::int64_t seq, std::string problem);

    std::optional<KeptEvent> expected_;
    bool expectedSeen_ = false;
    std::int64_t count_ = 0;
    std::int64_t lastSeq_ = 0;
    std::string lastHash_ = firstPreviousHash();
    std::optional<std::int64_t> brokenAt_;
    std::string problem_;
    std::string room_; // where each event is laid out to be hashed
};

} // namespace cardgen
