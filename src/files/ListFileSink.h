#pragma once

#include "engine/RecordStream.h"
#include "files/AtomicFileSink.h"
#include "files/DigestingSink.h"
#include "files/ListBlock.h"
#include "files/ListBlocks.h"
#include "files/ListDigest.h"
#include "files/OutputSink.h"

#include <memory>
#include <optional>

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
    // hashes, when given, is the hash file (never a stream), made with key. listDigest,
    // when given, is fed by a DigestingSink within list already (the run shares it with
    // the register); else the hash file's first line gets a digest of its own.
    ListFileSink(std::unique_ptr<OutputSink> list, ListLayout layout, std::unique_ptr<AtomicFileSink> hashes,
                 const HashKey* key, std::shared_ptr<ListDigest> listDigest = nullptr);

    // The list's first line goes out in a write of its own: a stream's numbers are
    // kept once it is out, and a reader may leave part way through the block after it.
    void writeFirstLineAlone() noexcept { firstLineAlone_ = true; }

    // Takes the next block of records from the stream and writes it.
    [[nodiscard]] FileWriteResult writeNext(RecordStream& records);
    // Writes the next block the threads made.
    [[nodiscard]] FileWriteResult writeNext(ListBlocks& blocks);
    [[nodiscard]] FileWriteResult finish();
    // Gives the run up, taking back what can still be taken back.
    void abandon() noexcept;

    // Whether the last failure was the hash file's rather than the list's.
    [[nodiscard]] bool hashFileFailed() const noexcept { return hashFileFailed_; }

    // Records a block from a stream holds at most, about 1 MiB of default lines.
    static constexpr std::size_t kBlockRecords = 32768;

private:
    // Writes the headers before the first lines.
    [[nodiscard]] FileWriteResult start();
    [[nodiscard]] FileWriteResult write(const ListBlock& block);
    [[nodiscard]] FileWriteResult toList(std::span<const char> bytes);
    [[nodiscard]] FileWriteResult toHashes(std::span<const char> bytes);

    std::unique_ptr<OutputSink> list_;
    ListLayout layout_;
    std::unique_ptr<AtomicFileSink> hashes_;
    // Of every byte of the list, for the hash file's first line; only when hashes are made.
    std::shared_ptr<ListDigest> listDigest_;
    // For records taken from a stream on this thread.
    ListBlockMaker maker_;
    ListBlock block_;
    bool started_ = false;
    bool firstLineAlone_ = false;
    bool hashFileFailed_ = false;
};

} // namespace cardgen
