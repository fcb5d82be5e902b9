#pragma once

#include "files/OutputSink.h"
#include "sealing/BufferRelay.h"
#include "sealing/GpgPump.h"
#include "sealing/SealingKeys.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cardgen {

// Encrypts what is written to it to every recipient (and signs it, when the keys
// name a signer) as it comes, and hands the OpenPGP message to the sink under it.
// GnuPG does the work, through GPGME's data callbacks: the plaintext goes from
// memory through a pipe to gpg, and only the message reaches the sink, so no
// plaintext byte reaches a file system.
//
// GPGME runs on a thread of its own; every write to the sink under it happens on
// the caller's thread, so that its errors and stops are the caller's as before.
// The two threads pass each other 1 MiB buffers: the plaintext in, the message out.
class SealedSink final : public OutputSink, private GpgPump::Ends {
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
    // The GPGME side, on the worker thread.
    void encrypt(const SealingKeys& keys);
    void endSealed(const std::string& error);
    std::span<const char> inputReady(bool wait) override;
    void inputSent(std::size_t count) override;
    bool inputEnded() override;
    std::span<char> outputRoom(std::size_t minimum, bool wait) override;
    void outputReceived(std::size_t count) override;
    bool cancelled() override { return cancelled_; }
    int wakeFd() override { return wakeFd_; }

    // Tells the worker that it has something new to do; with the mutex held.
    void wakeWorker() noexcept;
    // Hands the plaintext buffer being filled to the worker.
    void passOnPlain();
    // Hands the message written so far to the sink under it; false when that failed.
    bool passOnSealed();
    // Waits a little for the worker to finish, fill a message buffer or (when
    // forPlainRoom) free a plaintext one; false once a stop was asked for.
    bool waitForWorker(std::unique_lock<std::mutex>& lock, bool forPlainRoom);
    void stopWorker() noexcept;
    // Ends the plaintext and hands on the rest of the message; once.
    [[nodiscard]] FileWriteResult endMessage();

    std::unique_ptr<OutputSink> sealed_;
    const volatile std::sig_atomic_t* stopSignal_;

    // Guards the two relays and the flags below; each side waits on its own
    // condition and is woken only when the other side gave it something.
    std::mutex mutex_;
    std::condition_variable callerWake_;
    std::condition_variable workerWake_; // where GPGME's calls wait
    int wakeFd_;                         // where the worker's loop waits
    int wakeError_;
    BufferRelay plain_;
    BufferRelay message_;
    bool plainEnded_ = false;
    std::atomic<bool> cancelled_ = false;
    bool workerDone_ = false;
    std::string workerError_;

    // The caller's side only.
    RelayBuffer filling_;
    FileWriteResult sinkError_;
    bool abandoned_ = false;
    bool ended_ = false;

    // The worker's side only.
    RelayBuffer reading_;
    RelayBuffer writing_;

    std::thread worker_; // last: it starts once everything above is there
};

} // namespace cardgen
