#pragma once

#include "register/BatchEvent.h"
#include "register/BatchRecord.h"
#include "register/RegisterUse.h"
#include "register/SqlConnection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cardgen {

// A batch that already holds some of the numbers asked for.
struct Overlap {
    BatchRecord earlier; // without its blocks
    std::string firstSharedCard;
};

enum class OverlapPolicy {
    Refuse, // record nothing: the numbers must not go out (a run that has not written yet)
    Record, // record anyway with the overlap marked: the list is already out (an export)
};

struct RecordOutcome {
    std::int64_t id = 0;          // 0 when refused
    bool sameFileAgain = false;   // a live batch with the same file bytes exists; nothing new recorded
    std::optional<Overlap> overlap;
};

// The register of issued batches: append-only, and no card number held by two live
// batches unless the later one was recorded with the overlap marked. Every call is
// one transaction; throws RegisterError.
class BatchRegister {
public:
    // Opens the register; for Record, creating or bringing up to date its schema. For
    // Read and Change a database without a register is refused; Read takes an earlier
    // register as it is, Change refuses it.
    explicit BatchRegister(std::unique_ptr<SqlConnection> connection, RegisterUse use = RegisterUse::Record);

    // Records a batch (its id, state and overlap fields are set here; blocks must
    // be normalized). Decided with the register locked, so of two overlapping
    // reservations at the same moment exactly one gets the numbers.
    [[nodiscard]] RecordOutcome record(BatchRecord batch, OverlapPolicy policy);
    // Issues a pending batch; false when it is not pending (voided meanwhile).
    [[nodiscard]] bool markIssued(std::int64_t id, const std::optional<FileFacts>& file);
    // Frees the batch's numbers; false when there is no such batch or it is void already.
    bool voidBatch(std::int64_t id, const std::string& reason, const Actor& actor);

    [[nodiscard]] std::optional<BatchRecord> find(std::int64_t id);
    // The batches whose file has this SHA-256, oldest first, with their blocks.
    [[nodiscard]] std::vector<BatchRecord> withFile(const std::string& sha256);
    // Every batch, oldest first.
    [[nodiscard]] std::vector<BatchRecord> list();
    [[nodiscard]] std::string location() const { return connection_->location(); }

private:
    friend class BatchLife;

    template <typename Work> auto inTransaction(bool write, Work work);
    // The same for work in another file.
    void inTransactionOf(bool write, const std::function<void()>& work);
    RecordOutcome recordLocked(BatchRecord batch, OverlapPolicy policy);
    std::optional<BatchRecord> load(std::int64_t id, bool withBlocks);
    // Inside a write transaction, for a live batch: marks it void, frees its numbers; gives its event.
    BatchEvent voidLocked(const BatchRecord& batch, const std::string& reason, const Actor& actor);
    // Claims every live batch's numbers anew, oldest first, as this version claims them.
    void claimAgain();
    std::optional<Overlap> claimFree(std::int64_t id, const DigitBlock& block, bool stopAtOverlap);

    std::unique_ptr<SqlConnection> connection_;
    std::string batchColumns_; // what a batch is read from, by the register's version
    std::string notUpgraded_;  // why an earlier register could not be brought up to date; it is then only read
    bool hasEventLog_ = true;  // false for a register read as an earlier version wrote it, before its log
    // Throws, saying why, where the register is read as a version that had no event log.
    void requireEventLog() const;
};

// Opens a register named by a postgresql:// (or postgres://) URI or a file path.
[[nodiscard]] std::unique_ptr<SqlConnection> connectRegister(const std::string& location,
                                                             RegisterUse use = RegisterUse::Record);

// The register at location, opened for this use.
[[nodiscard]] std::unique_ptr<BatchRegister> openRegister(const std::string& location, RegisterUse use);

} // namespace cardgen
