#pragma once

#include "files/OutputSink.h"
#include "sealing/SealingKeys.h"

#include <condition_variable>
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cardgen {

// Encrypts what is written to it to every recipient (and signs it, when the keys
// name a signer) as it comes, and hands the OpenPGP message to the sink under it.
// GnuPG does the work, through GPGME's data callbacks: the plaintext goes from
// memory through a pipe to gpg, and only the message reaches the sink, so no
// plaintext byte reaches a file system.
//
// GPGME runs on a thread of its own; every write to the sink under it happens on
// the caller's thread, so that its errors and stops are the caller's as before.
class SealedSink final : public OutputSink {
public:
    // A write or finish that waits for GnuPG gives up once *stopSignal is set.
    SealedSink(std::unique_ptr<OutputSink> sealed, const SealingKeys& keys,
               const volatile std::sig_atomic_t* stopSignal);
    ~SealedSink() override;
    SealedSink(const SealedSink&) = delete;
    SealedSink& operator=(const SealedSink&) = delete;

    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override;
    // Ends the message and makes it durable in the sink under it.
    [[nodiscard]] FileWriteResult prepare() override;
    // Ends the message and makes it final in the sink under it.
    [[nodiscard]] FileWriteResult finish() override;
    void abandon() noexcept override;

private:
    using Chunk = std::vector<char>;

    // The GPGME side, on the worker thread.
    void encrypt(const SealingKeys& keys);
    ssize_t readPlain(char* buffer, std::size_t size);
    ssize_t writeSealed(const char* buffer, std::size_t size);

    // Hands the message written so far to the sink under it; false when that failed.
    bool passOnSealed();
    // Waits a little for the worker; false once a stop was asked for.
    bool waitForWorker(std::unique_lock<std::mutex>& lock);
    void stopWorker() noexcept;
    // Ends the plaintext and hands on the rest of the message; once.
    [[nodiscard]] FileWriteResult endMessage();

    std::unique_ptr<OutputSink> sealed_;
    const volatile std::sig_atomic_t* stopSignal_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> plain_;
    std::size_t plainBytes_ = 0;
    std::size_t plainTaken_ = 0; // of the front chunk
    bool plainEnded_ = false;
    std::deque<Chunk> message_;
    std::size_t messageBytes_ = 0;
    bool cancelled_ = false;
    bool workerDone_ = false;
    std::string workerError_;
    FileWriteResult sinkError_;
    bool abandoned_ = false;
    bool ended_ = false;
    std::thread worker_; // last: it starts once everything above is there
};

} // namespace cardgen
