#include "register/BatchLife.h"
#include "register/BatchOrigins.h"
#include "register/BatchRegister.h"
#include "register/EventLog.h"
#include "register/SqliteConnection.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace cardgen;

constexpr int kBatches = 100000;
constexpr int kEventsPerBatch = 10;

std::string freshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cardgen-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// A register of 100,000 active batches of 1,000 cards and 1,000,000 chained events
// (ten a batch), written in one transaction, since only what follows is measured.
const std::string& seededRegister() {
    static const std::string path = [] {
        const std::string file = freshFolder() + "/register.sqlite";
        { BatchRegister created(connectRegister(file)); }
        SqliteConnection seed(file);
        EventLog log(seed);
        const Actor actor = Actor::ofThisProcess();
        seed.beginWrite();
        for (std::int64_t i = 1; i <= kBatches; ++i) {
            const BatchRecord batch =
                batchOfRun("56M5F", "A1B2C", std::to_string(1000000000 + i * 1000), 1000, actor);
            const DigitBlock& block = batch.blocks.front();
            seed.query("INSERT INTO batch (id, created_at, os_user, host, front_end, face_value_code, batch_code, "
                       "card_count, password_mode, password_length, state) "
                       "VALUES ($1, $2, $3, $4, 'cli', $5, $6, 1000, 'digits', 8, 'active')",
                       {i, batch.createdAt, batch.user, batch.host, SqlBytes{"56M5F"}, SqlBytes{"A1B2C"}});
            for (const char* table : {"card_range", "claim"}) {
                seed.query(std::string("INSERT INTO ") + table +
                               " (batch, stem, digits, low, high) VALUES ($1, $2, $3, $4, $5)",
                           {i, SqlBytes{block.stem}, static_cast<std::int64_t>(block.digits()), SqlBytes{block.low},
                            SqlBytes{block.high}});
            }
            for (int k = 0; k < kEventsPerBatch; ++k) {
                BatchEvent event;
                event.time = actor.time;
                event.user = actor.user;
                event.host = actor.host;
                event.kind = k == 0 ? "reserve" : "lock";
                event.batch = i;
                event.cards = {{block.firstCard(), block.lastCard(), BatchState::Active}};
                event.reason = "seeded";
                (void)log.append(std::move(event));
            }
        }
        seed.commit();
        return file;
    }();
    return path;
}

// Locking and unlocking a carton of one batch, each a transaction that reads the
// batch and its locks, decides, and appends one event to the chain.
void stateChangeAgainst100000BatchesAnd1MillionEvents(benchmark::State& state) {
    BatchRegister reg(connectRegister(seededRegister()));
    BatchLife life(reg);
    const CardSpan carton{"56M5FA1B2C1050000100", "56M5FA1B2C1050000199"};
    const Actor actor = Actor::ofThisProcess();
    static bool lock = true; // the carton's next change, across the runs the library makes
    for (auto _ : state) {
        const std::optional<LifeChange> change =
            life.change(50000, lock ? BatchAction::Lock : BatchAction::Unlock, carton, "bench", actor);
        if (!change || !change->event) {
            state.SkipWithError("the change was not made");
            break;
        }
        lock = !lock;
    }
}
BENCHMARK(stateChangeAgainst100000BatchesAnd1MillionEvents)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Recomputing the whole chain of (at least) 1,000,000 events.
void auditOf1MillionEvents(benchmark::State& state) {
    BatchRegister reg(connectRegister(seededRegister()));
    BatchLife life(reg);
    for (auto _ : state) {
        const EventAudit audit = life.audit(std::nullopt);
        if (!audit.problem().empty() || audit.count() < kBatches * kEventsPerBatch) {
            state.SkipWithError("the chain does not hold");
            break;
        }
        state.counters["events"] = static_cast<double>(audit.count());
    }
}
BENCHMARK(auditOf1MillionEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
