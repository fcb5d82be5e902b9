/*
 * Produces a list's blocks in order on several threads. Records come either from a run's slices,
 * each block made from its own slice, or from one shared record stream. The shared stream is drawn
 * in turns, so block k holds the k-th run of records. OrderedBlocks runs the work, and next()
 * hands finished blocks out one by one while counting the records given.
 */
#include "files/ListBlocks.h"

#include <algorithm>

namespace cardgen {

ListBlocks::ListBlocks(std::int64_t count, std::int64_t blockRecords, ListLayout layout, const HashKey* key,
                       std::size_t threads)
    : count_(std::max<std::int64_t>(count, 0)), blockRecords_(blockRecords) {
    threads = std::max<std::size_t>(threads, 1);
    // Makes threads + 1 makers, one for each worker index from 0 to threads.
    for (std::size_t i = 0; i <= threads; ++i) {
        makers_.emplace_back(layout, key);
    }
}

ListBlocks::ListBlocks(const BatchDescription& batch, ByteSource source, ListLayout layout, const HashKey* key,
                       std::size_t threads)
    : ListBlocks(batch.count, 0, layout, key, threads) {
    slices_ = std::make_unique<RunSlices>(batch, std::move(source));
    blockRecords_ = slices_->sliceRecords();
    start(threads);
}

ListBlocks::ListBlocks(RecordStream& shared, ListLayout layout, const HashKey* key, std::size_t threads)
    : ListBlocks(shared.recordCount() - shared.recordsMade(), 32768, layout, key, threads) {
    shared_ = &shared;
    drawn_.resize(makers_.size(), CardRecordBlock(static_cast<std::size_t>(blockRecords_)));
    start(threads);
}

ListBlocks::~ListBlocks() = default;

void ListBlocks::start(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    // Rounded up: 100000 records in blocks of 32768 make 4 blocks, and a count of 0 makes none.
    const std::int64_t blockCount = (count_ + blockRecords_ - 1) / blockRecords_;
    // A block under way on each thread, one written and one done in advance.
    blocks_ = std::make_unique<OrderedBlocks<ListBlock>>(
        blockCount, threads + 2, [this](std::size_t worker, std::int64_t index, ListBlock& block) {
            if (slices_) {
                makeSlice(worker, index, block);
            } else {
                makeShared(worker, index, block);
            }
        });
    // The first slice draws from the source itself, before the later slices' key is
    // taken from it.
    blocks_->makeHere(threads);
    if (slices_ && blockCount > 1) {
        slices_->keyLaterSlices();
    }
    blocks_->start(threads);
}

void ListBlocks::makeSlice(std::size_t worker, std::int64_t index, ListBlock& block) {
    const std::unique_ptr<RunSlices::Slice> slice = slices_->slice(index);
    makers_[worker].make(slice->records(), static_cast<std::size_t>(blockRecords_), block);
}

void ListBlocks::makeShared(std::size_t worker, std::int64_t index, ListBlock& block) {
    CardRecordBlock& drawn = drawn_[worker];
    drawn.clear();
    {
        std::unique_lock lock(turnMutex_);
        // Blocks draw in index order, whatever order the threads arrive in.
        turnChanged_.wait(lock, [&] { return turn_ == index; });
        // The turn passes on also when the draw throws, so that no thread waits for ever.
        struct PassTurn {
            ListBlocks& blocks;
            ~PassTurn() {
                ++blocks.turn_;
                blocks.turnChanged_.notify_all();
            }
        } passTurn{*this};
        // Only the draw is under the lock; the laying out and hashing below run in parallel.
        shared_->fill(drawn);
    }
    makers_[worker].make(drawn, block);
}

const ListBlock* ListBlocks::next() {
    const ListBlock* block = blocks_->next();
    if (block != nullptr) {
        handedOut_ += block->records;
    }
    return block;
}

} // namespace cardgen
