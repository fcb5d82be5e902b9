#include "engine/RecordStream.h"
#include "files/TxtLines.h"
#include "engine/PasswordClass.h"
#include "engine/PasswordDrawer.h"

#include <benchmark/benchmark.h>
#include <optional>
#include <vector>

namespace {

// The window's txt lines of the stream's next records, straight into the block.
std::size_t fillTxt(cardgen::RecordStream& stream, std::vector<char>& block) {
    cardgen::TxtBlock txt(block.data(), block.size(), nullptr, cardgen::LineEnd::CrLf,
                          stream.maxCardBytes(), stream.passwordBytes());
    stream.fill(txt);
    return txt.size();
}

using cardgen::CheckScheme;
using cardgen::PasswordMode;

// The command line's engine as CliBench runs it (8-character passwords, a reused
// 1 MiB block), with and without the readability options. Items are lines.
void streamLines(benchmark::State& state, cardgen::BatchDescription settings, bool withoutLookalikes,
                 std::optional<CheckScheme> check) {
    settings.noLookalikes = withoutLookalikes;
    settings.checkScheme = check;
    cardgen::PasswordDrawer passwords(cardgen::passwordTable(settings.passwordMode, settings.noLookalikes),
                                      cardgen::keyedStreamBytes());
    cardgen::RecordStream stream(settings, passwords);
    std::vector<char> block(std::size_t{1} << 20);
    const std::int64_t before = stream.recordsMade();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fillTxt(stream, block));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(stream.recordsMade() - before);
}

cardgen::BatchDescription settingsOf(const char* face, const char* batch, PasswordMode mode) {
    cardgen::BatchDescription settings;
    settings.faceValueCode = cardgen::TextValue(face);
    settings.batchCode = cardgen::TextValue(batch);
    settings.sequenceText = cardgen::TextValue("00001");
    settings.passwordMode = mode;
    settings.passwordLength = 8;
    settings.count = 2'000'000'000;
    return settings;
}

// Default codes; mode from the first argument, look-alikes left out when the second is 1.
void BM_Lookalikes(benchmark::State& state) {
    const auto mode = static_cast<PasswordMode>(state.range(0));
    streamLines(state, settingsOf("56M5F", "A1B2C", mode), state.range(1) == 1, std::nullopt);
}
BENCHMARK(BM_Lookalikes)->ArgNames({"mode", "nolookalikes"})->ArgsProduct({{0, 1, 3, 4, 5}, {0, 1}});

// Digit codes of the default codes' length, so that every scheme applies: no check
// character (0), then ISO/IEC 7064 MOD 37,36 (1), Luhn (2) and Damm (3).
void BM_CheckCharacter(benchmark::State& state) {
    const std::optional<CheckScheme> check =
        state.range(0) == 0 ? std::nullopt : std::optional(static_cast<CheckScheme>(state.range(0) - 1));
    streamLines(state, settingsOf("56150", "41223", PasswordMode::Digits), false, check);
}
BENCHMARK(BM_CheckCharacter)->ArgName("scheme")->DenseRange(0, 3);

} // namespace
