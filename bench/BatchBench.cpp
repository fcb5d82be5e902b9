#include "usecases/BatchGenerator.h"
#include "usecases/ControlNames.h"
#include "platform/SecureBytes.h"

#include <benchmark/benchmark.h>
#include <string>

namespace cardgen {
namespace {

// A window that answers with the shipped defaults and collects the list in memory.
class BufferPort final : public UiPort {
public:
    explicit BufferPort(std::string_view count) : count_(count) {}

    // Any edit box not named here reads as an empty text.
    TextValue readText(std::string_view editBox) override {
        if (editBox == controls::sequenceBox) {
            return sequence_;
        }
        if (editBox == controls::faceValueCodeBox) {
            return face_;
        }
        if (editBox == controls::batchCodeBox) {
            return batch_;
        }
        if (editBox == controls::passwordLengthBox) {
            return length_;
        }
        if (editBox == controls::countBox) {
            return count_;
        }
        return {};
    }
    // Only the digits button reads as checked, so every other password mode is off.
    bool isChecked(std::string_view radioButton) override { return radioButton == controls::digitsRadio; }
    void setProgressRange(std::int32_t, std::int32_t) override {}
    void setProgressPosition(std::int32_t position) override { position_ = position; }
    void setOutputText(const TextValue& text) override { output_ = text.bytes(); }
    void appendOutput(std::string_view text) override { output_ += text; }
    bool pumpEvents() override { return true; }
    void showInfo(const TextValue&) override {}
    // No file is ever chosen, so the run has nowhere to save the list.
    std::optional<std::filesystem::path> chooseSaveFile() override { return std::nullopt; }

    [[nodiscard]] const std::string& output() const noexcept { return output_; }

private:
    TextValue face_{"56M5F"};
    TextValue batch_{"A1B2C"};
    TextValue sequence_{"00001"};
    TextValue length_{"8"};
    TextValue count_;
    std::string output_;
    std::int32_t position_ = 0;
};

void runBatchOfAMillionLines(benchmark::State& state) {
    constexpr std::int64_t kLines = 1'000'000;
    BatchGenerator generator(keyedStreamBytes());
    // The count box reads "1000000", so each run asks for exactly kLines lines.
    BufferPort port(std::to_string(kLines));
    for (auto _ : state) {
        generator.runBatch(port);
        // Keeps the compiler from discarding the output the run built.
        benchmark::DoNotOptimize(port.output().data());
    }
    // 27 bytes a line up to 99999; the sequence part grows by a digit after that.
    constexpr std::size_t kListBytes = 99'999 * 27 + 900'000 * 28 + 29;
    // The check runs once after all iterations, so it sees the output as the last run left it. The
    // terms cover 99,999 + 900,000 + 1 = 1,000,000 lines, with the final line two bytes wider than
    // the first ones.
    if (port.output().size() != kListBytes) {
        state.SkipWithError("unexpected list size");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kListBytes));
}
BENCHMARK(runBatchOfAMillionLines)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace cardgen
