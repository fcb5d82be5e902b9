/*
 * Runs each job on one helper thread started with signals blocked. start() hands a job over under
 * the mutex and sets busy_. loop() runs the job with the lock dropped, then clears busy_. wait()
 * sleeps until busy_ clears and rethrows the stored exception once.
 */
#include "platform/BackgroundWorker.h"

#include "platform/OrderedBlocks.h"

#include <stdexcept>
#include <utility>

namespace cardgen {

BackgroundWorker::BackgroundWorker() : thread_(quietThread([this] { loop(); })) {
}

BackgroundWorker::~BackgroundWorker() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundWorker::start(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        if (busy_) {
            throw std::logic_error("BackgroundWorker::start while a job runs");
        }
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

void BackgroundWorker::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void BackgroundWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || quit_; });
        if (quit_) {
            return;
        }
        // The lock is released while the job runs, so that start() and wait() can take it
        // meanwhile.
        lock.unlock();
        try {
            job_();
        } catch (...) {
            const std::lock_guard failed(mutex_);
            failure_ = std::current_exception();
        }
        // busy_ is cleared only after failure_ is stored, so the wait() that wakes always sees the
        // job's exception.
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace cardgen
