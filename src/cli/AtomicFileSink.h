#pragma once

#include "cli/OutputSink.h"
#include "export/AtomicFileWriter.h"

#include <filesystem>

namespace cardgen {

// A file written whole or not at all: the old file stays as it was until finish().
class AtomicFileSink final : public OutputSink {
public:
    explicit AtomicFileSink(FileSystem& fileSystem) noexcept : writer_(fileSystem) {}

    // Fails when the file cannot be written.
    [[nodiscard]] FileWriteResult open(const std::filesystem::path& path) { return writer_.open(path); }

    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override;
    [[nodiscard]] FileWriteResult finish() override { return writer_.commit(); }
    void abandon() noexcept override { writer_.discard(); }

private:
    AtomicFileWriter writer_;
};

} // namespace cardgen
