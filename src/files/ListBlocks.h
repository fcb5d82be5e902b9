#pragma once

#include "engine/BatchDescription.h"
#include "engine/CardRecordBlock.h"
#include "engine/RecordStream.h"
#include "engine/RunSlices.h"
#include "files/ListBlock.h"
#include "platform/OrderedBlocks.h"
#include "platform/SecureBytes.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace cardgen {

// The lines of a run, made on several threads and handed out in order, block by
// block, for one writer to write. Either the batch is cut into slices that each draw
// from their own stream (the same lines for any number of threads), or one record
// stream is shared: its records are drawn block by block in order, as a filter that
// sees every password must see them, and laid out on the threads.
class ListBlocks {
public:
    ListBlocks(const BatchDescription& batch, ByteSource source, ListLayout layout, const HashKey* key,
               std::size_t threads);
    // `shared` must outlive the blocks.
    ListBlocks(RecordStream& shared, ListLayout layout, const HashKey* key, std::size_t threads);
    ~ListBlocks();
    ListBlocks(const ListBlocks&) = delete;
    ListBlocks& operator=(const ListBlocks&) = delete;

    // The next block, valid until the next call; null after the last. Rethrows what
    // went wrong making it.
    [[nodiscard]] const ListBlock* next();

    [[nodiscard]] std::int64_t recordsMade() const noexcept { return handedOut_; }
    [[nodiscard]] std::int64_t recordCount() const noexcept { return count_; }
    [[nodiscard]] bool done() const noexcept { return handedOut_ == count_; }

private:
    ListBlocks(std::int64_t count, std::int64_t blockRecords, ListLayout layout, const HashKey* key,
               std::size_t threads);
    void start(std::size_t threads);
    void makeSlice(std::size_t worker, std::int64_t index, ListBlock& block);
    void makeShared(std::size_t worker, std::int64_t index, ListBlock& block);

    std::int64_t count_;
    std::int64_t blockRecords_;
    std::int64_t handedOut_ = 0;
    std::unique_ptr<RunSlices> slices_;
    RecordStream* shared_ = nullptr;
    // The shared stream is drawn from by one block at a time, in order.
    std::mutex turnMutex_;
    std::condition_variable turnChanged_;
    std::int64_t turn_ = 0;
    std::vector<ListBlockMaker> makers_;        // one per thread, and one for the caller's thread
    std::vector<CardRecordBlock> drawn_;        // one per thread, for the shared stream
    std::unique_ptr<OrderedBlocks<ListBlock>> blocks_; // last: its threads stop first
};

} // namespace cardgen
