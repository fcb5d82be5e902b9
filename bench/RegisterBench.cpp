#include "engine/CardNumber.h"
#include "engine/CardNumberRanges.h"
#include "files/Sha256.h"
#include "register/BatchRegister.h"
#include "register/BatchOrigins.h"
#include "register/SqliteConnection.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace cardgen;

constexpr int kEarlierBatches = 100000;

BatchRecord runBatch(const std::string& sequence, std::int64_t count) {
    return batchOfRun("56M5F", "A1B2C", sequence, count, Actor::ofThisProcess());
}

std::string freshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cardgen-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// A register of 100,000 earlier batches of 1,000 lines each, all under the same
// codes and width: the one key every lookup has to search. Written in one
// transaction, since only the lookups are measured.
std::string seededRegister(const std::string& folder) {
    const std::string path = folder + "/register.sqlite";
    { BatchRegister created(connectRegister(path)); }
    SqliteConnection seed(path);
    seed.beginWrite();
    for (std::int64_t i = 1; i <= kEarlierBatches; ++i) {
        const BatchRecord batch = runBatch(std::to_string(1000000000 + i * 1000), 1000);
        const DigitBlock& block = batch.blocks.front();
        seed.query("INSERT INTO batch (id, created_at, os_user, host, front_end, face_value_code, batch_code, "
                   "card_count, password_mode, password_length, state) "
                   "VALUES ($1, $2, $3, $4, 'cli', $5, $6, 1000, 'digits', 8, 'issued')",
                   {i, batch.createdAt, batch.user, batch.host, SqlBytes{"56M5F"}, SqlBytes{"A1B2C"}});
        for (const char* table : {"card_range", "claim"}) {
            seed.query(std::string("INSERT INTO ") + table + " (batch, stem, digits, low, high) VALUES ($1, $2, $3, $4, $5)",
                       {i, SqlBytes{block.stem}, static_cast<std::int64_t>(block.digits()), SqlBytes{block.low},
                        SqlBytes{block.high}});
        }
    }
    seed.commit();
    return path;
}

// Reserving a 100 M-line run (checked against every earlier batch, then recorded),
// voided again outside the timing so that every iteration finds its numbers free.
void reserve100MillionLinesAgainst100000Batches(benchmark::State& state) {
    const std::string folder = freshFolder();
    BatchRegister reg(connectRegister(seededRegister(folder)));
    const BatchRecord run = runBatch("0100000000", 100000000);
    for (auto _ : state) {
        const RecordOutcome outcome = reg.record(run, OverlapPolicy::Refuse);
        state.PauseTiming();
        if (outcome.overlap || !reg.voidBatch(outcome.id, "benchmark", Actor::ofThisProcess())) {
            state.SkipWithError("the run was refused");
        }
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(reserve100MillionLinesAgainst100000Batches)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same run refused because it meets an earlier batch: found and named.
void refuse100MillionLinesAgainst100000Batches(benchmark::State& state) {
    const std::string folder = freshFolder();
    BatchRegister reg(connectRegister(seededRegister(folder)));
    const BatchRecord run = runBatch("1000050000", 100000000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reg.record(run, OverlapPolicy::Refuse));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(refuse100MillionLinesAgainst100000Batches)->Unit(benchmark::kMillisecond)->Iterations(20);

// An export of 99,999 lines as the window records it: the run's ranges (gathered as
// it makes its lines), the file's SHA-256, the record.
void registerWindowListOf99999Lines(benchmark::State& state) {
    const std::string folder = freshFolder();
    BatchRegister reg(connectRegister(folder + "/register.sqlite"));
    std::string list;
    std::vector<std::string> cards;
    for (std::int32_t line = 1; line <= 99999; ++line) {
        cards.emplace_back(composeCardNumber(TextValue("56M5F"), TextValue("A1B2C"), TextValue("00001"), line).bytes());
        list += cards.back() + "  12345678\r\n";
    }
    for (auto _ : state) {
        CardNumberRanges ranges(CardNumberRanges::CheckCharacters::Never);
        for (const std::string& card : cards) {
            static_cast<void>(ranges.add(card));
        }
        const IssuedBatch made{startingDescription(), ranges.blocks(), std::int64_t{99999}};
        BatchRecord batch = batchOf(made, "window", Actor::ofThisProcess());
        batch.file = FileFacts{folder + "/list.Txt", static_cast<std::int64_t>(list.size()), Sha256::of(list)};
        const RecordOutcome outcome = reg.record(std::move(batch), OverlapPolicy::Record);
        state.PauseTiming();
        if (outcome.overlap || outcome.sameFileAgain || !reg.voidBatch(outcome.id, "benchmark", Actor::ofThisProcess())) {
            state.SkipWithError("the list was not recorded as new");
        }
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(registerWindowListOf99999Lines)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
