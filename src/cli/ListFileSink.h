#pragma once

#include "cli/OutputSink.h"
#include "export/FileSystem.h"
#include "export/HashFileLines.h"
#include "export/ListRecordWriter.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cardgen {

// Takes the batch's lines as the window writes them and passes them on in the
// list's own layout, with the hash file written beside them. finish() makes the two
// files final together, both or neither.
class ListFileSink final : public OutputSink {
public:
    // hashes, when given, is the sink of the hash file at hashesPath, made with key.
    ListFileSink(FileSystem& fileSystem, std::unique_ptr<OutputSink> list, ListLayout layout,
                 std::unique_ptr<OutputSink> hashes, std::filesystem::path hashesPath, const HashKey* key);

    [[nodiscard]] int write(std::span<const char> bytes) override;
    [[nodiscard]] int finish() override;
    void abandon() noexcept override;

    // Whether the last failure was the hash file's rather than the list's.
    [[nodiscard]] bool hashFileFailed() const noexcept { return hashFileFailed_; }

private:
    // Writes the headers before the first lines.
    [[nodiscard]] int start();
    [[nodiscard]] int toHashes(std::span<const char> bytes);

    FileSystem& fileSystem_;
    std::unique_ptr<OutputSink> list_;
    ListRecordWriter writer_;
    std::unique_ptr<OutputSink> hashes_;
    std::filesystem::path hashesPath_;
    std::optional<HashFileLines> hashLines_;
    bool started_ = false;
    bool hashFileFailed_ = false;
    std::vector<CardRecord> records_;
    std::string listBlock_;
    std::string hashBlock_;
};

} // namespace cardgen
