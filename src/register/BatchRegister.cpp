/*
 * Keeps the register of batches in SQLite or PostgreSQL: it picks the connection from the
 * location, brings an older schema up to date on open, and runs each public call as one
 * transaction. Recording a batch inserts its row and card ranges, then claims the still-free parts
 * of each range in the claim table and keeps the first overlap with an earlier batch. Voiding
 * drops the batch's claims and hands the freed numbers to live batches recorded over them. Each
 * change writes an event through BatchLife. A register that cannot be upgraded stays readable:
 * notUpgraded_ bars writes and batchColumns_ pads missing columns with NULL.
 */
#include "register/BatchRegister.h"

#include "register/BatchLife.h"
#include "register/ClaimedNumbers.h"
#include "register/PostgresConnection.h"
#include "register/RegisterError.h"
#include "register/RegisterSchema.h"
#include "register/SqliteConnection.h"

#include <algorithm>

namespace cardgen {

namespace {

// The order is the row index batchOfRow reads, and batchColumnsOf cuts columns off its end, so a
// new column belongs at the end.
const std::string kBatchColumns =
    "id, created_at, os_user, host, front_end, face_value_code, batch_code, card_count, password_mode, "
    "password_length, file_path, file_size, file_sha256, state, void_reason, voided_by, voided_at, "
    "overlap_batch, overlap_card, no_lookalikes, check_scheme, valid_until, run_process";

// The same in a register of an earlier version: what it does not hold reads as NULL.
std::string batchColumnsOf(int version) {
    if (version >= kClaimsAsWrittenVersion) {
        return kBatchColumns;
    }
    const std::string logged = kBatchColumns.substr(0, kBatchColumns.find(", run_process")) + ", NULL";
    if (version >= kEventLogVersion) {
        return logged;
    }
    const std::string drawn = logged.substr(0, logged.find(", valid_until")) + ", NULL, NULL";
    // Each cut keeps 23 columns. Below version 2 the list stops at overlap_card, and four NULLs
    // stand for no_lookalikes, check_scheme, valid_until and run_process.
    return version >= 2 ? drawn : drawn.substr(0, drawn.find(", no_lookalikes")) + ", NULL, NULL, NULL, NULL";
}

// Text columns that are NULL read as empty strings; file facts and overlapBatch are set only when
// their first column is not NULL.
BatchRecord batchOfRow(const SqlRow& row) {
    BatchRecord batch;
    batch.id = sqlNumber(row[0]);
    batch.createdAt = row[1].value_or("");
    batch.user = row[2].value_or("");
    batch.host = row[3].value_or("");
    batch.frontEnd = row[4].value_or("");
    batch.faceValueCode = row[5].value_or("");
    batch.batchCode = row[6].value_or("");
    batch.count = sqlNumber(row[7]);
    batch.passwordMode = row[8].value_or("");
    batch.passwordLength = static_cast<std::int32_t>(sqlNumber(row[9]));
    if (row[10]) {
        batch.file = FileFacts{*row[10], sqlNumber(row[11]), row[12].value_or("")};
    }
    // A missing or unknown state name reads as Pending.
    batch.state = stateNamed(row[13].value_or("")).value_or(BatchState::Pending);
    batch.voidReason = row[14].value_or("");
    batch.voidedBy = row[15].value_or("");
    batch.voidedAt = row[16].value_or("");
    if (row[17]) {
        batch.overlapBatch = sqlNumber(row[17]);
    }
    batch.overlapCard = row[18].value_or("");
    // Stored as the integer 0 or 1, as recordLocked writes it.
    batch.noLookalikes = sqlNumber(row[19]) != 0;
    batch.checkScheme = row[20].value_or("");
    batch.validUntil = row[21].value_or("");
    batch.runProcess = row[22].value_or("");
    return batch;
}

// Unwinds a reservation that must not stay, carrying the answer out of the transaction.
struct Refused {
    // The first overlap found; record hands it back after the rollback has removed the reserved
    // row.
    Overlap overlap;
};

bool isPostgresUri(const std::string& location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

} // namespace

std::unique_ptr<SqlConnection> connectRegister(const std::string& location, RegisterUse use) {
    if (location.empty()) {
        throw RegisterError("no register named: give a file path or a postgresql:// URI");
    }
    if (isPostgresUri(location)) {
        return std::make_unique<PostgresConnection>(location, use);
    }
    if (location.find("://") != std::string::npos) {
        throw RegisterError("unknown kind of register " + redactedUri(location) +
                            ": give a file path or a postgresql:// URI");
    }
    return std::make_unique<SqliteConnection>(location, use);
}

std::unique_ptr<BatchRegister> openRegister(const std::string& location, RegisterUse use) {
    return std::make_unique<BatchRegister>(connectRegister(location, use), use);
}

// Writes are refused up front while notUpgraded_ holds a reason. Any exception, Refused included,
// rolls back and is rethrown, so work's changes commit only whole. The result type is whatever
// work returns.
template <typename Work> auto BatchRegister::inTransaction(bool write, Work work) {
    if (write && !notUpgraded_.empty()) {
        throw RegisterError(notUpgraded_);
    }
    if (write) {
        connection_->beginWrite();
    } else {
        connection_->beginRead();
    }
    try {
        auto result = work();
        connection_->commit();
        return result;
    } catch (...) {
        connection_->rollback();
        throw;
    }
}

// Lets callers run work that has no result, since inTransaction returns work's value.
void BatchRegister::inTransactionOf(bool write, const std::function<void()>& work) {
    inTransaction(write, [&] {
        work();
        return 0;
    });
}

BatchRegister::BatchRegister(std::unique_ptr<SqlConnection> connection, RegisterUse use)
    : connection_(std::move(connection)), batchColumns_(kBatchColumns) {
    // Reading the version first lets a read-only but current register be listed.
    const int found = inTransaction(false, [&] { return connection_->schemaVersion(); });
    // A newer register is refused whatever the use, before any upgrade is tried.
    if (found > kRegisterSchemaVersion) {
        throw RegisterError("the register " + location() + " was written by a newer cardgen (register version " +
                            std::to_string(found) + "; this cardgen knows up to version " +
                            std::to_string(kRegisterSchemaVersion) + "); update cardgen to use it");
    }
    if (found == kRegisterSchemaVersion) {
        return;
    }
    // Outside Record use nothing is migrated. A missing register is an error, and Change refuses
    // an earlier version. Other uses go on reading with padded columns, while writes are barred by
    // notUpgraded_.
    if (use != RegisterUse::Record) {
        if (found < 1) {
            throw RegisterError("there is no register in " + location());
        }
        const std::string earlier = "the register " + location() + " was written by an earlier cardgen (register version " +
                                    std::to_string(found) + "); a run that records in it brings it up to date";
        if (use == RegisterUse::Change) {
            throw RegisterError(earlier);
        }
        notUpgraded_ = earlier;
        hasEventLog_ = found >= kEventLogVersion;
        batchColumns_ = batchColumnsOf(found);
        return;
    }
    // Record use migrates in a single write transaction, so a failed step leaves the register at
    // its old version.
    try {
        inTransaction(true, [&] {
            // Another process may have brought it up to date since.
            const int before = connection_->schemaVersion();
            // One step at a time: for example, version 1 runs migrateTo(2), then each later step
            // up to kRegisterSchemaVersion.
            for (int to = before + 1; to <= kRegisterSchemaVersion; ++to) {
                connection_->migrateTo(to);
                // The columns follow the step just taken, so the load inside startChain asks only
                // for columns that exist at that step.
                batchColumns_ = batchColumnsOf(to); // batches are read as this version holds them
                if (to == kEventLogVersion) { // the batches of before start the chain
                    BatchLife::startChain(*connection_, [&](std::int64_t id) { return load(id, true); });
                }
            }
            batchColumns_ = kBatchColumns;
            // A register from before kClaimsAsWrittenVersion has its claim table rebuilt from its
            // live batches. A new one (before below 1) has nothing to rebuild.
            if (before >= 1 && before < kClaimsAsWrittenVersion) {
                claimAgain();
            }
            return 0;
        });
    } catch (const RegisterError& error) {
        // An earlier register that cannot be written here can still be read as it is.
        if (found < 1) {
            // With no register at all there is nothing to read, so the failure stands.
            throw;
        }
        // The failed upgrade's message becomes the reason later writes are refused.
        notUpgraded_ = error.what();
        hasEventLog_ = found >= kEventLogVersion;
        batchColumns_ = batchColumnsOf(found);
    }
}

void BatchRegister::requireEventLog() const {
    if (!hasEventLog_) {
        // Reached only when notUpgraded_ was set, so the message extends the upgrade reason.
        throw RegisterError(notUpgraded_ + "; it has no event log until then");
    }
}

// Walks the block from low to high. Each step fetches the held claim with the smallest high at or
// above the cursor, for the same stem and digit count, claims the gap before it for id, and jumps
// past it. Example: block 100–199 and held 120–129 claim 100–119, move the cursor to 130, find
// nothing more and claim 130–199. Tails of equal length compare as strings the way they compare as
// numbers.
std::optional<Overlap> BatchRegister::claimFree(std::int64_t id, const DigitBlock& block, bool stopAtOverlap) {
    std::optional<Overlap> overlap;
    const std::int64_t digits = static_cast<std::int64_t>(block.digits());
    const auto claim = [&](const std::string& low, const std::string& high) {
        connection_->query("INSERT INTO claim (stem, digits, low, high, batch) VALUES ($1, $2, $3, $4, $5)",
                           {SqlBytes{block.stem}, digits, SqlBytes{low}, SqlBytes{high}, id});
    };
    std::optional<std::string> cursor = block.low;
    // The cursor empties when nextTail has no next tail, and that ends the walk.
    while (cursor && *cursor <= block.high) {
        const std::vector<SqlRow> held = connection_->query(
            "SELECT low, high, batch FROM claim WHERE stem = $1 AND digits = $2 AND high >= $3 ORDER BY high LIMIT 1",
            {SqlBytes{block.stem}, digits, SqlBytes{*cursor}});
        // A held claim that starts past block.high cannot touch the block.
        if (held.empty() || *held[0][0] > block.high) {
            break;
        }
        const std::string& heldLow = *held[0][0];
        if (!overlap) {
            std::optional<BatchRecord> earlier = load(sqlNumber(held[0][2]), false);
            // Only the first overlap is kept. Its card is the stem plus the later of cursor and
            // held low, so cursor 100 against held 120–129 names stem+"120". An earlier batch that
            // is missing gives an empty record.
            overlap = Overlap{earlier.value_or(BatchRecord{}), block.stem + std::max(heldLow, *cursor)};
            // Returns before claiming anything further; the Refuse path then throws so the
            // transaction undoes the claims made so far.
            if (stopAtOverlap) {
                return overlap;
            }
        }
        // heldLow is past the cursor here, so previousTail has a tail to give for the gap's end.
        if (*cursor < heldLow) {
            claim(*cursor, *previousTail(heldLow));
        }
        cursor = nextTail(*held[0][1]);
    }
    if (cursor && *cursor <= block.high) {
        claim(*cursor, block.high);
    }
    return overlap;
}

// A Refused reaching this point has already rolled back the batch row, ranges and claims, so the
// outcome carries id 0 and only the overlap.
RecordOutcome BatchRegister::record(BatchRecord batch, OverlapPolicy policy) {
    try {
        return recordLocked(std::move(batch), policy);
    } catch (Refused& refused) {
        return RecordOutcome{0, false, std::move(refused.overlap)};
    }
}

RecordOutcome BatchRegister::recordLocked(BatchRecord batch, OverlapPolicy policy) {
    return inTransaction(true, [&] {
        RecordOutcome outcome;
        // Under Record, a live batch with the same file hash and size is returned as sameFileAgain
        // instead of adding a second row. Void batches do not count.
        if (policy == OverlapPolicy::Record && batch.file) {
            const std::vector<SqlRow> same = connection_->query(
                "SELECT id FROM batch WHERE file_sha256 = $1 AND file_size = $2 AND state <> 'void' ORDER BY id LIMIT 1",
                {batch.file->sha256, batch.file->size});
            if (!same.empty()) {
                outcome.id = sqlNumber(same[0][0]);
                outcome.sameFileAgain = true;
                return outcome;
            }
        }
        // Record issues at once; any other policy reserves the batch as Pending until markIssued.
        batch.state = policy == OverlapPolicy::Record ? BatchState::Issued : BatchState::Pending;
        // Empty optional fields go in as NULL, and batchOfRow reads them back as empty.
        const std::vector<SqlRow> inserted = connection_->query(
            "INSERT INTO batch (created_at, os_user, host, front_end, face_value_code, batch_code, card_count, "
            "password_mode, password_length, file_path, file_size, file_sha256, state, no_lookalikes, check_scheme, "
            "valid_until, run_process) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17) "
            "RETURNING id",
            {batch.createdAt, batch.user, batch.host, batch.frontEnd, SqlBytes{batch.faceValueCode},
             SqlBytes{batch.batchCode}, batch.count, batch.passwordMode, std::int64_t{batch.passwordLength},
             batch.file ? SqlValue(batch.file->path) : SqlValue(nullptr),
             batch.file ? SqlValue(batch.file->size) : SqlValue(nullptr),
             batch.file ? SqlValue(batch.file->sha256) : SqlValue(nullptr), std::string(stateName(batch.state)),
             std::int64_t{batch.noLookalikes ? 1 : 0},
             batch.checkScheme.empty() ? SqlValue(nullptr) : SqlValue(batch.checkScheme),
             batch.validUntil.empty() ? SqlValue(nullptr) : SqlValue(batch.validUntil),
             batch.runProcess.empty() ? SqlValue(nullptr) : SqlValue(batch.runProcess)});
        outcome.id = sqlNumber(inserted.at(0).at(0));
        for (const DigitBlock& block : batch.blocks) {
            connection_->query("INSERT INTO card_range (batch, stem, digits, low, high) VALUES ($1, $2, $3, $4, $5)",
                               {outcome.id, SqlBytes{block.stem}, static_cast<std::int64_t>(block.digits()),
                                SqlBytes{block.low}, SqlBytes{block.high}});
            // Every block claims only the numbers still free. Under Refuse the walk stops at the
            // first number already held.
            std::optional<Overlap> overlap =
                claimFree(outcome.id, claimedBlock(block, batch.checkScheme), policy == OverlapPolicy::Refuse);
            if (overlap) {
                // Named as one of the two batches writes it.
                overlap->firstSharedCard = writtenCard(
                    overlap->firstSharedCard, batch.checkScheme.empty() ? overlap->earlier.checkScheme : batch.checkScheme);
            }
            // Only the first overlap across all blocks is kept for the outcome and the row.
            if (overlap && !outcome.overlap) {
                outcome.overlap = std::move(overlap);
            }
            // The throw unwinds the transaction, so a refused batch leaves no row, ranges or
            // claims.
            if (outcome.overlap && policy == OverlapPolicy::Refuse) {
                throw Refused{std::move(*outcome.overlap)};
            }
        }
        // Reached only without Refuse, so a batch recorded over earlier numbers names the earlier
        // batch and the first shared card on its own row.
        if (outcome.overlap) {
            connection_->query("UPDATE batch SET overlap_batch = $1, overlap_card = $2 WHERE id = $3",
                               {outcome.overlap->earlier.id, SqlBytes{outcome.overlap->firstSharedCard}, outcome.id});
        }
        // The event needs the new id. Its actor is built from the batch's own user, host and time,
        // so it matches the row.
        batch.id = outcome.id;
        BatchLife::recordBatchEvent(*connection_, batch, policy == OverlapPolicy::Record ? "issue" : "reserve", "",
                                    Actor{batch.user, batch.host, batch.createdAt});
        return outcome;
    });
}

bool BatchRegister::markIssued(std::int64_t id, const std::optional<FileFacts>& file) {
    return inTransaction(true, [&] {
        // Within the write lock: a batch voided meanwhile stays void.
        std::optional<BatchRecord> batch = load(id, true);
        // Only a pending batch moves to issued; a missing, already issued or void batch gives
        // false.
        if (!batch || batch->state != BatchState::Pending) {
            return false;
        }
        if (file) {
            connection_->query("UPDATE batch SET state = 'issued', file_path = $1, file_size = $2, file_sha256 = $3 "
                               "WHERE id = $4 AND state = 'pending'",
                               {file->path, file->size, file->sha256, id});
        } else {
            connection_->query("UPDATE batch SET state = 'issued' WHERE id = $1 AND state = 'pending'", {id});
        }
        // The copy is updated by hand so the event records the issued state without a second load.
        batch->state = BatchState::Issued;
        // The actor is the process marking the batch, not the one that created it.
        BatchLife::recordBatchEvent(*connection_, *batch, "issue", "", Actor::ofThisProcess());
        return true;
    });
}

bool BatchRegister::voidBatch(std::int64_t id, const std::string& reason, const Actor& actor) {
    return inTransaction(true, [&] {
        const std::optional<BatchRecord> batch = load(id, true);
        // The transition table decides whether the batch's present state may be voided; a missing
        // batch gives false.
        if (!batch || !batchTransition(batch->state, BatchAction::Void).allowed()) {
            return false;
        }
        voidLocked(*batch, reason, actor);
        return true;
    });
}

// The row is marked void and its event written first, then its claims are dropped. Next, each live
// batch holding ranges over the freed numbers claims what has become free, in batch id order, so
// the lower id gets each number first.
BatchEvent BatchRegister::voidLocked(const BatchRecord& batch, const std::string& reason, const Actor& actor) {
    const std::int64_t id = batch.id;
    connection_->query("UPDATE batch SET state = 'void', void_reason = $1, voided_by = $2, voided_at = $3 WHERE id = $4",
                       {reason, actor.user + "@" + actor.host, actor.time, id});
    BatchRecord voided = batch;
    voided.state = BatchState::Void;
    BatchEvent event = BatchLife::recordBatchEvent(*connection_, voided, "void", reason, actor);
    // Deleting first leaves the freed numbers unclaimed for the loop below. The update above
    // already made this batch void, so the query leaves out its own ranges.
    connection_->query("DELETE FROM claim WHERE batch = $1", {id});
    // Live batches recorded over these numbers with the overlap marked now hold them.
    for (const DigitBlock& made : batch.blocks) {
        const DigitBlock freed = claimedBlock(made, batch.checkScheme);
        // Those without check characters in the same digits, and those with them one digit fewer.
        const std::vector<SqlRow> ranges = connection_->query(
            "SELECT r.batch, r.low, r.high, b.check_scheme FROM card_range r JOIN batch b ON b.id = r.batch "
            "WHERE r.stem = $1 AND b.state <> 'void' AND ("
            "(r.digits = $2 AND b.check_scheme IS NULL AND r.low <= $3 AND r.high >= $4) OR "
            "(r.digits = $5 AND b.check_scheme IS NOT NULL AND r.low <= $6 AND r.high >= $7)) "
            "ORDER BY r.batch",
            {SqlBytes{freed.stem}, static_cast<std::int64_t>(freed.digits()), SqlBytes{freed.high},
             SqlBytes{freed.low}, static_cast<std::int64_t>(freed.digits()) - 1,
             SqlBytes{freed.high.substr(0, freed.digits() - 1)}, SqlBytes{freed.low.substr(0, freed.digits() - 1)}});
        for (const SqlRow& range : ranges) {
            const DigitBlock held = claimedBlock(DigitBlock{freed.stem, *range[1], *range[2]}, range[3].value_or(""));
            // Only the overlap of the held range and the freed block is reclaimed: held 150–250
            // against freed 100–199 claims 150–199.
            claimFree(sqlNumber(range[0]),
                      DigitBlock{freed.stem, std::max(held.low, freed.low), std::min(held.high, freed.high)}, false);
        }
    }
    return event;
}

// Rebuilds the claim table from nothing, taking live batches in id order, so the earliest recorded
// batch holds each number and later ones claim only what is left.
void BatchRegister::claimAgain() {
    connection_->query("DELETE FROM claim", {});
    for (const SqlRow& row : connection_->query("SELECT id FROM batch WHERE state <> 'void' ORDER BY id", {})) {
        const std::optional<BatchRecord> batch = load(sqlNumber(row[0]), true);
        // The id comes from the query above in the same transaction, so load finds the batch.
        for (const DigitBlock& made : batch->blocks) {
            claimFree(batch->id, claimedBlock(made, batch->checkScheme), false);
        }
    }
}

// A read transaction that includes the batch's ranges.
std::optional<BatchRecord> BatchRegister::find(std::int64_t id) {
    return inTransaction(false, [&] { return load(id, true); });
}

// Reads through batchColumns_, so an earlier register comes back with its missing columns empty.
// Ranges come in stem, digits and low order.
std::optional<BatchRecord> BatchRegister::load(std::int64_t id, bool withBlocks) {
    const std::vector<SqlRow> rows =
        connection_->query("SELECT " + batchColumns_ + " FROM batch WHERE id = $1", {id});
    if (rows.empty()) {
        return std::nullopt;
    }
    BatchRecord batch = batchOfRow(rows[0]);
    if (!withBlocks) {
        return batch;
    }
    for (const SqlRow& row : connection_->query(
             "SELECT stem, low, high FROM card_range WHERE batch = $1 ORDER BY stem, digits, low", {id})) {
        batch.blocks.push_back(DigitBlock{*row[0], *row[1], *row[2]});
    }
    return batch;
}

// Every batch with that hash, void ones included, oldest first, each with its ranges.
std::vector<BatchRecord> BatchRegister::withFile(const std::string& sha256) {
    return inTransaction(false, [&] {
        std::vector<BatchRecord> batches;
        for (const SqlRow& row : connection_->query("SELECT id FROM batch WHERE file_sha256 = $1 ORDER BY id", {sha256})) {
            if (std::optional<BatchRecord> batch = load(sqlNumber(row[0]), true)) {
                batches.push_back(std::move(*batch));
            }
        }
        return batches;
    });
}

std::vector<BatchRecord> BatchRegister::list() {
    return inTransaction(false, [&] {
        std::vector<BatchRecord> batches;
        for (const SqlRow& row : connection_->query("SELECT " + batchColumns_ + " FROM batch ORDER BY id", {})) {
            batches.push_back(batchOfRow(row));
        }
        // Both in id order: one pass hands every batch its ranges.
        auto batch = batches.begin();
        for (const SqlRow& row : connection_->query(
                 "SELECT batch, stem, low, high FROM card_range ORDER BY batch, stem, digits, low", {})) {
            // Moves to the batch this range row belongs to.
            while (batch != batches.end() && batch->id < sqlNumber(row[0])) {
                ++batch;
            }
            // A range whose batch is not in the list is passed over rather than handed to another
            // batch.
            if (batch != batches.end() && batch->id == sqlNumber(row[0])) {
                batch->blocks.push_back(DigitBlock{*row[1], *row[2], *row[3]});
            }
        }
        return batches;
    });
}

} // namespace cardgen
