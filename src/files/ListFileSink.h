#pragma once

#include "files/OutputSink.h"
#include "platform/BackgroundWorker.h"
#include "platform/FileSystem.h"
#include "files/HashFileLines.h"
#include "files/ListRecordWriter.h"

#include <atomic>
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

    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override;
    [[nodiscard]] FileWriteResult finish() override;
    void abandon() noexcept override;

    // Whether the last failure was the hash file's rather than the list's.
    [[nodiscard]] bool hashFileFailed() const noexcept { return hashFileFailed_; }

private:
    // A block of lines kept while its hash lines are made, a chunk at a time by
    // whichever thread is free.
    struct Block {
        std::string bytes;
        std::vector<CardRecord> records;
        std::vector<std::string> hashChunks;
        std::atomic<std::size_t> nextChunk = 0;
    };
    static constexpr std::size_t kChunkCards = 1024;

    // Makes hash lines for the block's chunks until none is left.
    static void hashChunks(Block& block, HashFileLines& lines);

    // Writes the headers before the first lines.
    [[nodiscard]] FileWriteResult start();
    [[nodiscard]] FileWriteResult toHashes(std::span<const char> bytes);
    // Waits for the hash lines under way and writes them.
    [[nodiscard]] FileWriteResult flushHashes();

    FileSystem& fileSystem_;
    std::unique_ptr<OutputSink> list_;
    ListRecordWriter writer_;
    std::unique_ptr<OutputSink> hashes_;
    std::filesystem::path hashesPath_;
    // One per thread: each keeps its own converted card-number prefix.
    std::optional<HashFileLines> ownHashLines_;
    std::optional<HashFileLines> workerHashLines_;
    bool started_ = false;
    bool hashFileFailed_ = false;
    std::string listBlock_;
    // Two blocks: the hash lines of one are made on the worker while the next is
    // generated and its list lines written; then this thread helps with the rest.
    Block blocks_[2];
    std::size_t nextBlock_ = 0;
    Block* hashing_ = nullptr;
    BackgroundWorker worker_; // last, so that it stops before the blocks go
};

} // namespace cardgen
