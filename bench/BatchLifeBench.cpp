/*
 * Measures BatchLife against one large register, either SQLite or PostgreSQL: one benchmark times
 * single state changes and the other times a full audit of the event chain. registerOf seeds each
 * kind of register once per process and caches where it lives. seed builds the schema by
 * constructing a BatchRegister, then fills the batches, ranges, claims and hash-chained events in
 * one transaction through RowInserter. RowInserter packs up to 500 rows into each multi-row
 * INSERT. Each benchmark then opens its own connection for the register use it needs.
 */
#include "register/PostgresServer.h"
#include "register/BatchLife.h"
#include "register/BatchOrigins.h"
#include "register/BatchRegister.h"
#include "register/EventLog.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// The same register of both kinds: SQLite in a file, PostgreSQL on a throwaway
// server started here (its own folder, a Unix socket, no fsync).
// CARDGEN_BENCH_SQLITE=FILE and CARDGEN_BENCH_POSTGRES=URI name registers to use
// instead; one that holds no batches yet is seeded first, so a register seeded once
// can be measured by two builds in turn.

namespace {

using namespace cardgen;

constexpr int kBatches = 100000;
constexpr int kEventsPerBatch = 10;
// With 11 columns, a full insert binds 5,500 parameters; with 5 columns it binds 2,500.
constexpr int kRowsPerInsert = 500;

enum class Kind { Sqlite, Postgres };

// mkdtemp replaces the trailing XXXXXX in place. Any failure aborts the process, because nothing
// can be measured without the folder.
std::string freshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cardgen-lifebench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// INSERT of many rows at once: the seeding is not what is measured.
class RowInserter {
public:
    // columns must match the column list in head, and every row passed to add must hold exactly
    // that many values, or the placeholders group into the wrong rows.
    RowInserter(SqlConnection& connection, std::string head, std::size_t columns)
        : connection_(connection), head_(std::move(head)), columns_(columns) {}
    // Rows still buffered are written on destruction, so each inserter must go out of scope before
    // the transaction commits.
    ~RowInserter() { flush(); }
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    // A flush happens as soon as a whole insert's worth of values is buffered.
    void add(std::vector<SqlValue> row) {
        values_.insert(values_.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
        if (values_.size() >= kRowsPerInsert * columns_) {
            flush();
        }
    }
    void flush() {
        if (values_.empty()) {
            return;
        }
        std::string sql = head_ + " VALUES ";
        for (std::size_t i = 0; i < values_.size(); ++i) {
            // Numbers the placeholders across all rows and opens a new group every columns values.
            // For example, with 5 columns and 10 values the text becomes "($1, $2, $3, $4, $5),
            // ($6, $7, $8, $9, $10", and the closing parenthesis is added in the query call.
            sql += (i % columns_ == 0 ? (i == 0 ? "(" : "), (") : ", ") + ("$" + std::to_string(i + 1));
        }
        connection_.query(sql + ")", values_);
        values_.clear();
    }

private:
    SqlConnection& connection_;
    std::string head_;
    std::size_t columns_;
    std::vector<SqlValue> values_;
};

// 100,000 active batches of 1,000 cards and 1,000,000 chained events (ten a batch),
// in one transaction.
void seed(const std::string& location) {
    { BatchRegister created(connectRegister(location)); }
    // A second connection is opened after the one the register constructor used has been closed.
    const std::unique_ptr<SqlConnection> connection = connectRegister(location);
    // The write transaction starts before the count, so the emptiness check and all the inserts
    // form one transaction.
    connection->beginWrite();
    // A register that already holds batches is left as it is, which lets a register seeded once be
    // reused.
    if (sqlNumber(connection->query("SELECT count(*) FROM batch", {}).at(0).at(0)) > 0) {
        connection->rollback();
        return;
    }
    const Actor actor = Actor::ofThisProcess();
    {
        RowInserter batches(*connection,
                            "INSERT INTO batch (id, created_at, os_user, host, front_end, face_value_code, batch_code, "
                            "card_count, password_mode, password_length, state)",
                            11);
        RowInserter ranges(*connection, "INSERT INTO card_range (batch, stem, digits, low, high)", 5);
        RowInserter claims(*connection, "INSERT INTO claim (batch, stem, digits, low, high)", 5);
        RowInserter events(*connection,
                           "INSERT INTO batch_event (seq, at, os_user, host, kind, batch, cards, valid_until, reason, "
                           "previous_hash, hash)",
                           11);
        // Events are numbered from 1 across all batches. The hash chain starts from
        // firstPreviousHash.
        std::int64_t seq = 0;
        std::string previous = firstPreviousHash();
        for (std::int64_t i = 1; i <= kBatches; ++i) {
            // The ranges never overlap: batch i starts its sequence at 1000000000 + i × 1000 with
            // 1,000 cards, so batch 1 starts at 1000001000 and batch 2 at 1000002000.
            const BatchRecord batch = batchOfRun("56M5F", "A1B2C", std::to_string(1000000000 + i * 1000), 1000, actor);
            const DigitBlock& block = batch.blocks.front();
            batches.add({i, batch.createdAt, batch.user, batch.host, std::string("cli"), SqlBytes{"56M5F"},
                         SqlBytes{"A1B2C"}, std::int64_t{1000}, std::string("digits"), std::int64_t{8},
                         std::string("active")});
            // The same range is written both as the issued range and as the claim.
            for (RowInserter* table : {&ranges, &claims}) {
                table->add({i, SqlBytes{block.stem}, static_cast<std::int64_t>(block.digits()), SqlBytes{block.low},
                            SqlBytes{block.high}});
            }
            for (int k = 0; k < kEventsPerBatch; ++k) {
                BatchEvent event;
                event.seq = ++seq;
                event.time = actor.time;
                event.user = actor.user;
                event.host = actor.host;
                // Each batch gets one reserve event followed by nine lock events.
                event.kind = k == 0 ? "reserve" : "lock";
                event.batch = i;
                event.cards = {{block.firstCard(), block.lastCard(), BatchState::Active}};
                event.reason = "seeded";
                // The hash is taken after previousHash is set, and the next event links to it.
                // That is the chain the audit recomputes.
                event.previousHash = previous;
                event.hash = eventHash(event);
                previous = event.hash;
                events.add({event.seq, event.time, event.user, event.host, event.kind, event.batch,
                            SqlBytes{encodeEventCards(event.cards)}, nullptr, event.reason, event.previousHash,
                            event.hash});
            }
        }
    }
    // The inserters' scope has closed by this point, so their last partial inserts are already in
    // the transaction.
    connection->commit();
}

std::string seededRegister(Kind kind) {
    // Static, so the throwaway PostgreSQL server stays up for as long as the process uses its
    // database.
    static std::unique_ptr<testing::PostgresServer> server;
    const char* given = std::getenv(kind == Kind::Sqlite ? "CARDGEN_BENCH_SQLITE" : "CARDGEN_BENCH_POSTGRES");
    std::string location;
    // An empty variable counts as unset.
    if (given != nullptr && *given != '\0') {
        location = given;
    } else if (kind == Kind::Sqlite) {
        location = freshFolder() + "/register.sqlite";
    } else {
        server = std::make_unique<testing::PostgresServer>();
        location = server->freshDatabase();
    }
    // Called on given registers too; seed leaves them alone when they already hold batches.
    seed(location);
    return location;
}

// Both registers are seeded lazily and only once. The SQLite static comes before the branch, so
// the first call of either kind seeds SQLite. PostgreSQL is seeded only on the first call that
// asks for it.
const std::string& registerOf(Kind kind) {
    static const std::string sqlite = seededRegister(Kind::Sqlite);
    if (kind == Kind::Sqlite) {
        return sqlite;
    }
    static const std::string postgres = seededRegister(Kind::Postgres);
    return postgres;
}

// Locking and unlocking a carton of one batch, each a transaction that reads the
// batch and its locks, decides, and appends one event to the chain.
void stateChangeAgainst100000BatchesAnd1MillionEvents(benchmark::State& state, Kind kind) {
    BatchRegister reg(connectRegister(registerOf(kind), RegisterUse::Change), RegisterUse::Change);
    BatchLife life(reg);
    // These 100 cards carry sequences 1050000100 to 1050000199, which lie in batch 50000's seeded
    // range of 1050000000 to 1050000999 (1000000000 + 50000 × 1000). That is why the change below
    // names batch 50000.
    const CardSpan carton{"56M5FA1B2C1050000100", "56M5FA1B2C1050000199"};
    const Actor actor = Actor::ofThisProcess();
    // The carton's next change, read from the register: runs before may have left it locked.
    bool lock = !life.cardStatus(carton.first, utcToday()) ||
                life.cardStatus(carton.first, utcToday())->state != BatchState::Locked;
    for (auto _ : state) {
        const std::optional<LifeChange> change =
            life.change(50000, lock ? BatchAction::Lock : BatchAction::Unlock, carton, "bench", actor);
        if (!change || !change->event) {
            state.SkipWithError("the change was not made");
            break;
        }
        // Alternating lock and unlock makes every iteration a real change that appends an event.
        lock = !lock;
    }
}
BENCHMARK_CAPTURE(stateChangeAgainst100000BatchesAnd1MillionEvents, sqlite, Kind::Sqlite)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(stateChangeAgainst100000BatchesAnd1MillionEvents, postgres, Kind::Postgres)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Recomputing the whole chain of (at least) 1,000,000 events, as `batches audit` does.
void auditOf1MillionEvents(benchmark::State& state, Kind kind) {
    BatchRegister reg(connectRegister(registerOf(kind), RegisterUse::Read), RegisterUse::Read);
    BatchLife life(reg);
    for (auto _ : state) {
        const EventAudit audit = life.audit(std::nullopt);
        // "At least", because the state-change benchmark appends events to the same register, and
        // a given register may hold more.
        if (!audit.problem().empty() || audit.count() < kBatches * kEventsPerBatch) {
            state.SkipWithError("the chain does not hold");
            break;
        }
        state.counters["events"] = static_cast<double>(audit.count());
    }
}
// Only three iterations, since each one rereads the whole chain.
BENCHMARK_CAPTURE(auditOf1MillionEvents, sqlite, Kind::Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(auditOf1MillionEvents, postgres, Kind::Postgres)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
