/*
 * Encrypts the caller's bytes with GnuPG on a worker thread and passes the resulting OpenPGP
 * message to the wrapped sink on the caller's thread. The caller fills buffers taken from plain_
 * and hands them on. Through GpgPump, the worker takes full plaintext buffers with inputReady and
 * inputSent, and fills message buffers with outputRoom and outputReceived. mutex_ guards both
 * relays and the shared flags. callerWake_ wakes the caller, while workerWake_ and the eventfd
 * wake the worker. endMessage marks the plaintext ended, writes message buffers until the worker
 * is done, then joins it. The destructor and abandon cancel the worker and join it instead.
 */
#include "sealing/SealedSink.h"

#include "sealing/GpgContext.h"
#include "sealing/SealingError.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace cardgen {

namespace {

// Buffers of either side: large enough that the two threads meet rarely, few
// enough that gpg stays busy while the next block is made and little is held.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// With four buffers of 1 MiB per relay, each direction holds at most 4 MiB.
constexpr std::size_t kBuffers = 4;
// How long a wait for GnuPG goes before the stop signal is looked at again.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

// One line a recipient: a fingerprint, or "--file" and the key file's name.
std::string recipientLines(const SealingKeys& keys) {
    std::string lines;
    for (const Recipient& recipient : keys.recipients) {
        // A fingerprint F gives "F\n". A file recipient gives "--file\n", then its name and a line
        // end, which is why recipientNamed refuses file names holding a line end.
        lines += recipient.fromFile ? "--file\n" + recipient.named + "\n" : recipient.fingerprint + "\n";
    }
    return lines;
}

} // namespace

// The initialisers run in member order. wakeError_ keeps errno only when eventfd failed, and the
// worker starts last. The lambda captures keys by copy, so the caller's SealingKeys need not
// outlive construction.
SealedSink::SealedSink(std::unique_ptr<OutputSink> sealed, const SealingKeys& keys,
                       const volatile std::sig_atomic_t* stopSignal)
    : sealed_(std::move(sealed)), stopSignal_(stopSignal), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      wakeError_(wakeFd_ < 0 ? errno : 0), plain_(kBuffers, kBufferBytes, true),
      message_(kBuffers, kBufferBytes, false), worker_([this, keys] { encrypt(keys); }) {
}

// stopWorker runs first, so the worker no longer touches the eventfd or the buffers when they are
// closed and wiped. A worker already joined by endMessage is not joined again.
SealedSink::~SealedSink() {
    stopWorker();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
    // A buffer still held outside the relays may hold plaintext, so it is wiped here.
    if (filling_) {
        filling_.wipe();
    }
    if (reading_) {
        reading_.wipe();
    }
}

// Sets up a GPGME context and starts an encrypt, or an encrypt-and-sign when a signer fingerprint
// is given, with the pump's data as plaintext source and message target. Every outcome becomes an
// error string for endSealed, including any exception derived from std::exception.
void SealedSink::encrypt(const SealingKeys& keys) {
    std::string error;
    try {
        // A failed eventfd is reported here, on the worker, so the caller learns of it through
        // workerError_ rather than from the constructor.
        if (wakeFd_ < 0) {
            throw SealingError(std::string("cannot wait for gpg: ") + std::strerror(wakeError_));
        }
        GpgContext context;
        gpgme_ctx_t ctx = context.get();
        GpgPump pump(ctx, *this);
        const std::string recipients = recipientLines(keys);
        const auto flags = static_cast<gpgme_encrypt_flags_t>(
            GPGME_ENCRYPT_ALWAYS_TRUST | GPGME_ENCRYPT_NO_ENCRYPT_TO | GPGME_ENCRYPT_NO_COMPRESS);
        GpgKey signer;
        if (keys.signerFingerprint) {
            gpgme_key_t found = nullptr;
            // The final 1 asks for the secret key; GpgKey then owns the reference while the
            // context signs with it.
            if (const gpgme_error_t failed = gpgme_get_key(ctx, keys.signerFingerprint->c_str(), &found, 1);
                failed != 0) {
                throw SealingError(gpgErrorText(failed));
            }
            signer.reset(found);
            gpgme_signers_add(ctx, found);
        }
        // gpg says END_ENCRYPTION once the message is whole; GPGME reports a gpg that
        // died part way as a success.
        bool whole = false;
        // Full status passes every gpg status line to the callback below, END_ENCRYPTION included.
        gpgme_set_ctx_flag(ctx, "full-status", "1");
        gpgme_set_status_cb(
            ctx,
            [](void* seen, const char* keyword, const char*) {
                if (std::strcmp(keyword, "END_ENCRYPTION") == 0) {
                    *static_cast<bool*>(seen) = true;
                }
                return gpgme_error_t{0};
            },
            &whole);
        const gpgme_error_t result = pump.run([&] {
            return signer ? gpgme_op_encrypt_sign_ext_start(ctx, nullptr, recipients.c_str(), flags,
                                                            pump.input(), pump.output())
                          : gpgme_op_encrypt_ext_start(ctx, nullptr, recipients.c_str(), flags, pump.input(),
                                                       pump.output());
        });
        if (result != 0) {
            error = gpgErrorText(result);
            // Only the first rejected recipient is named, giving e.g. "<error> (<fpr>: <reason>)",
            // with "?" when it has no fingerprint.
            if (const gpgme_encrypt_result_t outcome = gpgme_op_encrypt_result(ctx);
                outcome != nullptr && outcome->invalid_recipients != nullptr) {
                error +=
                    " (" +
                    std::string(outcome->invalid_recipients->fpr ? outcome->invalid_recipients->fpr : "?") +
                    ": " + gpgErrorText(outcome->invalid_recipients->reason) + ")";
            }
        } else if (!whole) {
            error = "gpg ended before the message was whole";
        }
    } catch (const SealingError& failure) {
        error = failure.what();
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    endSealed(error);
}

// Hands on the last partly filled message buffer and sets the result under one lock. A caller
// woken on callerWake_ therefore sees the final bytes and the error together.
void SealedSink::endSealed(const std::string& error) {
    const std::lock_guard lock(mutex_);
    if (writing_ && writing_.used > 0) {
        message_.giveFull(std::move(writing_));
    }
    workerDone_ = true;
    workerError_ = error;
    callerWake_.notify_one();
}

// Returns the unread rest of the current plaintext buffer. Once that buffer is drained, it is
// wiped, returned to plain_ as empty (waking a caller waiting for room), and the next full one is
// taken. An empty span comes back on cancel, when wait is false and nothing is full, or when the
// plaintext has ended.
std::span<const char> SealedSink::inputReady(bool wait) {
    if (reading_ && !reading_.drained()) {
        return reading_.unread();
    }
    // The wipe happens before the lock, but before the buffer can be reused.
    if (reading_) {
        reading_.wipe();
    }
    std::unique_lock lock(mutex_);
    if (reading_) {
        plain_.giveEmpty(std::move(reading_));
        callerWake_.notify_one();
    }
    if (wait) {
        workerWake_.wait(lock, [this] { return cancelled_ || plain_.hasFull() || plainEnded_; });
    }
    if (cancelled_) {
        return {};
    }
    reading_ = plain_.takeFull();
    return reading_ ? reading_.unread() : std::span<const char>{};
}

// Moves past the bytes gpg took, so the next inputReady returns only the rest.
void SealedSink::inputSent(std::size_t count) {
    reading_.taken += count;
}

// The input is over only when the caller has ended it, no full buffer waits, and the one in hand
// is drained.
bool SealedSink::inputEnded() {
    const std::lock_guard lock(mutex_);
    return plainEnded_ && !plain_.hasFull() && (!reading_ || reading_.drained());
}

// Returns the current message buffer's room if it has at least minimum bytes. Otherwise the buffer
// goes to the caller as full, even part filled, and an empty one is taken. For example, with 10
// bytes left and minimum 16, the caller gets 1 MiB less 10 bytes of message.
std::span<char> SealedSink::outputRoom(std::size_t minimum, bool wait) {
    if (writing_ && writing_.capacity - writing_.used >= minimum) {
        return writing_.room();
    }
    std::unique_lock lock(mutex_);
    if (writing_) {
        message_.giveFull(std::move(writing_)); // too little room left: on with what it holds
        callerWake_.notify_one();
    }
    if (wait) {
        workerWake_.wait(lock, [this] { return cancelled_ || message_.hasEmpty(); });
    }
    if (cancelled_) {
        return {};
    }
    writing_ = message_.takeEmpty();
    return writing_ ? writing_.room() : std::span<char>{};
}

// A buffer filled to capacity goes to the caller at once. A part-filled one waits for more output,
// for outputRoom, or for endSealed.
void SealedSink::outputReceived(std::size_t count) {
    writing_.used += count;
    if (writing_.full()) {
        const std::lock_guard lock(mutex_);
        message_.giveFull(std::move(writing_));
        callerWake_.notify_one();
    }
}

// Reaches the worker wherever it waits: GPGME's callbacks on workerWake_, and the pump's loop on
// the eventfd, whose counter the write raises by one.
void SealedSink::wakeWorker() noexcept {
    workerWake_.notify_one();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(wakeFd_, &one, sizeof one);
}

// filling_ is left empty, so the next write takes a fresh buffer from plain_.
void SealedSink::passOnPlain() {
    const std::lock_guard lock(mutex_);
    plain_.giveFull(std::move(filling_));
    wakeWorker();
}

// Writes each full message buffer to the sink outside the lock, so the worker keeps encrypting
// meanwhile. The buffer then goes back empty and the worker is woken, since it may wait for room.
// On a failed write, it keeps the error, cancels the worker and returns false.
bool SealedSink::passOnSealed() {
    for (;;) {
        RelayBuffer ready;
        {
            const std::lock_guard lock(mutex_);
            ready = message_.takeFull();
        }
        if (!ready) {
            return true;
        }
        const FileWriteResult error = sealed_->write(ready.data());
        const std::lock_guard lock(mutex_);
        message_.giveEmpty(std::move(ready));
        wakeWorker();
        if (!error.written()) {
            // Kept so that write and endMessage return the sink's own error.
            sinkError_ = error;
            cancelled_ = true;
            wakeWorker();
            return false;
        }
    }
}

bool SealedSink::waitForWorker(std::unique_lock<std::mutex>& lock, bool forPlainRoom) {
    // The wait lasts at most kStopPoll, so a stop signal set meanwhile is seen within 20 ms even
    // if nothing wakes the caller. The result says only whether to go on, not which condition
    // held.
    callerWake_.wait_for(lock, kStopPoll, [this, forPlainRoom] {
        return workerDone_ || message_.hasFull() || (forPlainRoom && plain_.hasEmpty());
    });
    return stopSignal_ == nullptr || *stopSignal_ == 0;
}

// Each round first writes the finished message, then copies into the buffer being filled and hands
// it on once full. For example, 2.5 MiB fills two buffers and leaves 0.5 MiB in filling_ until
// more comes or endMessage runs.
FileWriteResult SealedSink::write(std::span<const char> bytes) {
    while (!bytes.empty()) {
        if (!passOnSealed()) {
            return sinkError_;
        }
        if (filling_) {
            bytes = bytes.subspan(filling_.append(bytes));
            if (filling_.full()) {
                passOnPlain();
            }
            continue;
        }
        std::unique_lock lock(mutex_);
        // A worker that ended while plaintext still comes can seal nothing more.
        if (workerDone_) {
            return {EIO, "GnuPG could not encrypt: " + workerError_};
        }
        filling_ = plain_.takeEmpty();
        // When a message buffer is waiting, the loop skips the wait and goes round. passOnSealed
        // then writes it, which lets a worker blocked on message room go on and free plaintext
        // buffers.
        if (!filling_ && !message_.hasFull() && !waitForWorker(lock, true)) {
            return {EINTR};
        }
    }
    return {};
}

FileWriteResult SealedSink::prepare() {
    // Both prepare and finish end the message first. Since endMessage acts once, finish after
    // prepare only finishes the sink.
    if (const FileWriteResult error = endMessage(); !error.written()) {
        return error;
    }
    return sealed_->prepare();
}

FileWriteResult SealedSink::finish() {
    if (const FileWriteResult error = endMessage(); !error.written()) {
        return error;
    }
    return sealed_->finish();
}

// Hands on the last plaintext (an unused buffer goes back as empty) and marks the input ended. It
// then writes message buffers until the worker is done and none is left, and joins the worker.
// ended_ is set only on success, so after EINTR the call may be made again and resumes waiting.
FileWriteResult SealedSink::endMessage() {
    if (ended_) {
        return {};
    }
    {
        const std::lock_guard lock(mutex_);
        if (filling_ && filling_.used > 0) {
            plain_.giveFull(std::move(filling_));
        } else if (filling_) {
            plain_.giveEmpty(std::move(filling_));
        }
        plainEnded_ = true;
        wakeWorker();
    }
    for (;;) {
        if (!passOnSealed()) {
            return sinkError_;
        }
        std::unique_lock lock(mutex_);
        // This check comes before workerDone_, so buffers handed on in endSealed are still
        // written.
        if (message_.hasFull()) {
            continue;
        }
        if (workerDone_) {
            break;
        }
        if (!waitForWorker(lock, false)) {
            return {EINTR};
        }
    }
    worker_.join();
    if (!workerError_.empty()) {
        return {EIO, "GnuPG could not encrypt: " + workerError_};
    }
    ended_ = true;
    return {};
}

// Sets cancelled_, so GPGME's callbacks get empty spans and the pump sees cancelled(), then joins.
// Unwritten message buffers are dropped.
void SealedSink::stopWorker() noexcept {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        wakeWorker();
    }
    if (worker_.joinable()) {
        worker_.join();
    }
}

// Acts once: it stops the encryption and abandons the sink under it, with no message finished.
void SealedSink::abandon() noexcept {
    if (abandoned_) {
        return;
    }
    abandoned_ = true;
    stopWorker();
    sealed_->abandon();
}

} // namespace cardgen
