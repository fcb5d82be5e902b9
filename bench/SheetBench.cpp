/*
 * Times PdfSheetWriter laying a batch of records out on a sheet, with the PDF counted and dropped
 * by a sink. Each iteration builds a fresh PasswordDrawer, RecordStream and writer, calls
 * writeNext until the stream is done, then calls finish once. The three registered cases differ
 * only in sheet name and QR flag, each with 2400 cards.
 */
#include "engine/PasswordClass.h"
#include "engine/PasswordDrawer.h"
#include "engine/RecordStream.h"
#include "platform/SecureBytes.h"
#include "sheets/PdfSheetWriter.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

namespace cardgen {
namespace {

// Counts the PDF's bytes and keeps none.
class CountingSink final : public OutputSink {
public:
    // Holds a reference, so the counter in writeSheets must outlive every sink the writers own.
    explicit CountingSink(std::int64_t& bytes) : bytes_(bytes) {}
    FileWriteResult write(std::span<const char> bytes) override {
        // Never reset between iterations, so the total covers the whole run.
        bytes_ += static_cast<std::int64_t>(bytes.size());
        return {};
    }
    FileWriteResult prepare() override { return {}; }
    FileWriteResult finish() override { return {}; }
    void abandon() noexcept override {}

private:
    std::int64_t& bytes_;
};

// Cards a second on a sheet, with the window's default codes, an 8-digit password and a Chinese caption.
void writeSheets(benchmark::State& state, const char* sheetName, bool qr) {
    BatchDescription batch = startingDescription();
    // range(0) is the card count, 2400 in each registered case.
    batch.count = static_cast<std::int32_t>(state.range(0));
    SheetSettings settings;
    settings.sheet = sheetNamed(sheetName);
    settings.caption = "面值 100 元";
    settings.qr = qr;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // Built inside the loop, so each timed iteration includes setting up the drawer, stream
        // and writer.
        PasswordDrawer passwords(passwordTable(batch.passwordMode, batch.noLookalikes), keyedStreamBytes());
        RecordStream records(batch, passwords);
        PdfSheetWriter writer(std::make_unique<CountingSink>(bytes), settings, records.maxCardBytes(),
                              records.passwordBytes());
        while (!records.done()) {
            if (!writer.writeNext(records).written()) {
                // The first failing write ends the benchmark and marks it skipped.
                state.SkipWithError("write failed");
                return;
            }
        }
        if (!writer.finish().written()) {
            state.SkipWithError("finish failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch.count);
    // Bytes are summed over all iterations, so the divisor counts every card written: 3 iterations
    // of 2400 cards and 7,200,000 bytes give 1000 bytes a card.
    state.counters["bytes/card"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations() * batch.count);
}

void sheetA4Labels(benchmark::State& state) {
    writeSheets(state, "a4-3x8", false);
}
void sheetA4LabelsWithQr(benchmark::State& state) {
    writeSheets(state, "a4-3x8", true);
}
void sheetBusinessCards(benchmark::State& state) {
    writeSheets(state, "a4-2x5", false);
}
BENCHMARK(sheetA4Labels)->Arg(2400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sheetA4LabelsWithQr)->Arg(2400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sheetBusinessCards)->Arg(2400)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace cardgen
