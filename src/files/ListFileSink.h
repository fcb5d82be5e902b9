#pragma once

#include "engine/CardRecordBlock.h"
#include "engine/RecordStream.h"
#include "files/AtomicFileSink.h"
#include "files/HashFileLines.h"
#include "files/ListRecordWriter.h"
#include "files/OutputSink.h"
#include "files/Sha256.h"
#include "platform/BackgroundWorker.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cardgen {

// Takes a batch's records a block at a time and writes them once, in the list's own
// layout, with the hash file made from the same records beside them. finish() makes
// the two files final together, both or neither: both are synced before either
// takes its name, the hash file first and the list last, and a list that cannot take
// its name puts the old hash file back. The hash file's first line names its list by
// the list's SHA-256, so that a crash between the two names leaves a pair that
// `verify` tells apart.
class ListFileSink {
public:
    // hashes, when given, is the hash file (never a stream), made with key.
    ListFileSink(std::unique_ptr<OutputSink> list, ListLayout layout, std::unique_ptr<AtomicFileSink> hashes,
                 const HashKey* key);

    // The list's first line goes out in a write of its own: a stream's numbers are
    // kept once it is out, and a reader may leave part way through the block after it.
    void writeFirstLineAlone() noexcept { firstLineAlone_ = true; }

    // Takes the next block of records from the stream and writes it.
    [[nodiscard]] FileWriteResult writeNext(RecordStream& records);
    [[nodiscard]] FileWriteResult finish();
    // Gives the run up, taking back what can still be taken back.
    void abandon() noexcept;

    // Whether the last failure was the hash file's rather than the list's.
    [[nodiscard]] bool hashFileFailed() const noexcept { return hashFileFailed_; }

    // Bytes of list a block holds at most, unless one line is longer.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

private:
    // A block of records kept while its hash lines are made, a chunk at a time by
    // whichever thread is free.
    struct Block {
        CardRecordBlock records;
        std::span<const CardRecord> views;
        std::vector<std::string> hashChunks;
        std::atomic<std::size_t> nextChunk = 0;
    };
    static constexpr std::size_t kChunkCards = 1024;

    // Makes hash lines for the block's chunks until none is left.
    static void hashChunks(Block& block, HashFileLines& lines);

    // Writes the headers before the first lines.
    [[nodiscard]] FileWriteResult start();
    // Txt straight into the list block, the window's lines and the others alike.
    [[nodiscard]] FileWriteResult writeTxt(RecordStream& records);
    [[nodiscard]] FileWriteResult writeList(std::span<const char> bytes, std::size_t firstLineEnd);
    [[nodiscard]] FileWriteResult toList(std::span<const char> bytes);
    [[nodiscard]] FileWriteResult toHashes(std::span<const char> bytes);
    // Waits for the hash lines under way and writes them.
    [[nodiscard]] FileWriteResult flushHashes();

    std::unique_ptr<OutputSink> list_;
    ListRecordWriter writer_;
    std::unique_ptr<AtomicFileSink> hashes_;
    std::optional<Sha256> listDigest_; // of every byte of the list, for the hash file's first line
    // One per thread: each keeps its own converted card-number prefix.
    std::optional<HashFileLines> ownHashLines_;
    std::optional<HashFileLines> workerHashLines_;
    bool started_ = false;
    bool firstLineAlone_ = false;
    bool hashFileFailed_ = false;
    std::vector<char> txtBlock_;
    Utf8CardNumbers txtUtf8_; // the txt layout's card numbers in UTF-8, when it writes UTF-8
    std::string listBlock_;
    // Two blocks: the hash lines of one are made on the worker while the next is
    // generated and its list lines written; then this thread helps with the rest.
    Block blocks_[2];
    std::size_t nextBlock_ = 0;
    Block* hashing_ = nullptr;
    BackgroundWorker worker_; // last, so that it stops before the blocks go
};

} // namespace cardgen
