#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace cardgen {

// A thread that runs one job at a time for its owner, so that the owner can go on
// with the next piece of work meanwhile. A job's exception comes back from wait().
// The thread takes no signals: a stop signal goes to the owner's thread.
class BackgroundWorker {
public:
    BackgroundWorker();
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Starts the job; the one before must be over (wait() first).
    void start(std::function<void()> job);
    // Waits until the job started last is over; rethrows what it threw.
    void wait();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool busy_ = false;
    bool quit_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace cardgen
