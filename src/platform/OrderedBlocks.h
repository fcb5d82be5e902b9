#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace cardgen {

// Starts a thread with every signal blocked, so that a stop signal reaches the
// thread that writes (and interrupts its write) rather than a helper.
[[nodiscard]] std::thread quietThread(std::function<void()> run);

// Blocks 0, 1, 2, ... made by several threads at once and handed out in order. At
// most `slots` blocks exist at a time (the one handed out last included), so memory
// stays bounded however fast the threads are; a thread that would get further ahead
// waits without spinning. Stopping (or destroying) lets each thread finish the block
// it is on, and no more.
template <typename Block> class OrderedBlocks {
public:
    // make(worker, index, block) fills block with block number index; worker is the
    // number of the thread that makes it (0 .. threads - 1, or `threads` for makeHere).
    using Make = std::function<void(std::size_t worker, std::int64_t index, Block& block)>;

    OrderedBlocks(std::int64_t count, std::size_t slots, Make make)
        : count_(count), slots_(slots < 2 ? 2 : slots), make_(std::move(make)), done_(slots_.size(), false),
          failures_(slots_.size()) {}
    ~OrderedBlocks() { stop(); }
    OrderedBlocks(const OrderedBlocks&) = delete;
    OrderedBlocks& operator=(const OrderedBlocks&) = delete;

    // Makes the next block on this thread; only before start().
    void makeHere(std::size_t worker) {
        if (claimed_ < count_) {
            run(worker, claimed_++);
        }
    }

    void start(std::size_t threads) {
        for (std::size_t worker = 0; worker < threads; ++worker) {
            threads_.push_back(quietThread([this, worker] { work(worker); }));
        }
    }

    // The next block in order, valid until the next call; the one before is given
    // back. Null after the last. Rethrows what making the block threw.
    [[nodiscard]] Block* next() {
        std::unique_lock lock(mutex_);
        if (handedOut_ > 0) {
            released_ = handedOut_;
            room_.notify_all();
        }
        if (handedOut_ == count_) {
            return nullptr;
        }
        const std::size_t slot = slotOf(handedOut_);
        ready_.wait(lock, [&] { return done_[slot]; });
        done_[slot] = false;
        ++handedOut_;
        if (failures_[slot]) {
            std::rethrow_exception(std::exchange(failures_[slot], nullptr));
        }
        return &slots_[slot];
    }

    void stop() noexcept {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        room_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

private:
    [[nodiscard]] std::size_t slotOf(std::int64_t index) const noexcept {
        return static_cast<std::size_t>(index) % slots_.size();
    }

    void work(std::size_t worker) {
        std::unique_lock lock(mutex_);
        for (;;) {
            room_.wait(lock, [&] {
                return quit_ || claimed_ == count_ ||
                       claimed_ < released_ + static_cast<std::int64_t>(slots_.size());
            });
            if (quit_ || claimed_ == count_) {
                return;
            }
            const std::int64_t index = claimed_++;
            lock.unlock();
            run(worker, index);
            lock.lock();
        }
    }

    void run(std::size_t worker, std::int64_t index) {
        const std::size_t slot = slotOf(index);
        std::exception_ptr failure;
        try {
            make_(worker, index, slots_[slot]);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            failures_[slot] = failure;
            done_[slot] = true;
        }
        ready_.notify_one();
    }

    const std::int64_t count_;
    std::vector<Block> slots_;
    Make make_;
    std::mutex mutex_;
    std::condition_variable ready_; // a block is made
    std::condition_variable room_;  // a slot is free, or stop
    std::vector<bool> done_;
    std::vector<std::exception_ptr> failures_;
    std::int64_t claimed_ = 0;
    std::int64_t handedOut_ = 0;
    std::int64_t released_ = 0; // blocks before this one are given back
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

} // namespace cardgen
