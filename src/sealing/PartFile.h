#pragma once

#include "files/AtomicFileSink.h"
#include "files/OutputSink.h"
#include "files/Sha256.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace cardgen {

// One part of a list cut into parts: written to an unnamed file beside its name,
// its size and SHA-256 taken as the bytes go by. finish() only ends the writing
// and prepare() syncs it; commit() puts it in place, so that every part is made final together.
class PartFile final : public OutputSink {
public:
    PartFile(FileSystem& fileSystem, const volatile std::sig_atomic_t* stopSignal) : file_(fileSystem, stopSignal) {}

    [[nodiscard]] FileWriteResult open(const std::filesystem::path& path);
    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override;
    // Puts the part on disk, still unnamed.
    [[nodiscard]] FileWriteResult prepare() override { return file_.prepare(); }
    [[nodiscard]] FileWriteResult finish() override;
    void abandon() noexcept override { file_.abandon(); }
    [[nodiscard]] FileWriteResult commit() { return file_.finish(); }

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] std::int64_t size() const noexcept { return size_; }
    // The digest of every byte written, once finished.
    [[nodiscard]] const std::string& sha256() const noexcept { return sha256_; }

private:
    AtomicFileSink file_;
    std::filesystem::path path_;
    Sha256 digest_;
    std::int64_t size_ = 0;
    std::string sha256_;
};

// Hands writes on to a sink that another owns.
class BorrowedSink final : public OutputSink {
public:
    explicit BorrowedSink(OutputSink& sink) noexcept : sink_(sink) {}
    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override { return sink_.write(bytes); }
    [[nodiscard]] FileWriteResult prepare() override { return sink_.prepare(); }
    [[nodiscard]] FileWriteResult finish() override { return sink_.finish(); }
    void abandon() noexcept override { sink_.abandon(); }

private:
    OutputSink& sink_;
};

} // namespace cardgen
