#pragma once

#include "files/OutputSink.h"
#include "files/AtomicFileWriter.h"

#include <csignal>
#include <cstdint>
#include <filesystem>

namespace cardgen {

// What -o names: a file written whole or not at all (the old file stays as it was
// until finish()), or a pipe or device written straight to, waiting for a reader.
class AtomicFileSink final : public OutputSink {
public:
    AtomicFileSink(FileSystem& fileSystem, const volatile std::sig_atomic_t* stopSignal) noexcept
        : writer_(fileSystem) {
        writer_.setStreamHandling(true, stopSignal);
    }

    // Fails when the target cannot be written.
    [[nodiscard]] FileWriteResult open(const std::filesystem::path& path) { return writer_.open(path); }

    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override;
    [[nodiscard]] FileWriteResult prepare() override { return writer_.sync(); }
    [[nodiscard]] FileWriteResult finish() override { return writer_.commit(); }
    void abandon() noexcept override { writer_.discard(); }

    // A file: writes over bytes written before, `offset` bytes from the start.
    [[nodiscard]] FileWriteResult writeAt(std::uint64_t offset, std::span<const char> bytes);
    // finish() keeps the file it replaces until takeBack() or settle() (see AtomicFileWriter).
    void keepReplacedFile() noexcept { writer_.keepReplacedFile(); }
    // finish() fails with EEXIST rather than replace a file that took the name meanwhile.
    void neverReplace() noexcept { writer_.neverReplace(); }
    [[nodiscard]] FileWriteResult takeBack() { return writer_.takeBack(); }
    void settle() noexcept { writer_.settle(); }

    // A pipe or device: what is written is out at once and cannot be taken back.
    [[nodiscard]] bool isStream() const noexcept { return writer_.isStream(); }

private:
    AtomicFileWriter writer_;
};

} // namespace cardgen
