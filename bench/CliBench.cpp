/*
 * Measures the command line's record stream, which writes txt lines into a reused 1 MiB buffer,
 * and separately the password drawer alone. Both are run across password modes chosen by the
 * benchmark argument. fillTxt wraps the buffer in a TxtBlock with CRLF line ends and lets the
 * stream fill it. Lines per second come from the stream's own record count.
 */
#include "engine/RecordStream.h"
#include "files/TxtLines.h"
#include "engine/PasswordClass.h"
#include "engine/PasswordDrawer.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// The window's txt lines of the stream's next records, straight into the block.
std::size_t fillTxt(cardgen::RecordStream& stream, std::vector<char>& block) {
    // The block is sized from the stream's widest card and password, so it can decide how many
    // whole lines fit.
    cardgen::TxtBlock txt(block.data(), block.size(), nullptr, cardgen::LineEnd::CrLf,
                          stream.maxCardBytes(), stream.passwordBytes());
    stream.fill(txt);
    // Returns how many bytes the stream wrote into the block.
    return txt.size();
}

using cardgen::PasswordMode;

// The command line's engine: default codes, 8-character passwords from the secure
// generator, lines streamed into one reused 1 MiB block. Items are lines.
void BM_RecordStream(benchmark::State& state) {
    const auto mode = static_cast<PasswordMode>(state.range(0));
    cardgen::BatchDescription settings;
    settings.faceValueCode = cardgen::TextValue("56M5F");
    settings.batchCode = cardgen::TextValue("A1B2C");
    settings.sequenceText = cardgen::TextValue("00001");
    settings.passwordMode = mode;
    settings.passwordLength = 8;
    // Two billion records is enough that the stream does not run out while being timed.
    settings.count = 2'000'000'000;
    cardgen::PasswordDrawer passwords(cardgen::characterTable(mode), cardgen::keyedStreamBytes());
    cardgen::RecordStream stream(settings, passwords);
    std::vector<char> block(std::size_t{1} << 20);

    // Items are taken from the stream's own count, because the number of lines per block depends
    // on line width.
    std::int64_t before = stream.recordsMade();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fillTxt(stream, block));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(stream.recordsMade() - before);
    // Bytes are counted as the whole block per iteration, not the part that was filled.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
// Runs password modes 0 to 5, each cast straight to PasswordMode.
BENCHMARK(BM_RecordStream)->ArgName("mode")->DenseRange(0, 5);

// The passwords alone.
void BM_PasswordDrawer(benchmark::State& state) {
    cardgen::PasswordDrawer passwords(cardgen::characterTable(static_cast<PasswordMode>(state.range(0))),
                                      cardgen::keyedStreamBytes());
    // Eight characters with no terminator, since draw is given the size.
    char password[8];
    for (auto _ : state) {
        passwords.draw(password, sizeof password);
        benchmark::DoNotOptimize(password);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PasswordDrawer)->ArgName("mode")->Arg(0)->Arg(3);

} // namespace
