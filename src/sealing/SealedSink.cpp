#include "sealing/SealedSink.h"

#include "sealing/GpgContext.h"
#include "sealing/SealingError.h"

#include <cerrno>
#include <chrono>

namespace cardgen {

namespace {

// Buffers of either side: large enough that the two threads meet rarely, few
// enough that gpg stays busy while the next block is made and little is held.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
constexpr std::size_t kBuffers = 4;
// How long a wait for GnuPG goes before the stop signal is looked at again.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

// One line a recipient: a fingerprint, or "--file" and the key file's name.
std::string recipientLines(const SealingKeys& keys) {
    std::string lines;
    for (const Recipient& recipient : keys.recipients) {
        lines += recipient.fromFile ? "--file\n" + recipient.named + "\n" : recipient.fingerprint + "\n";
    }
    return lines;
}

} // namespace

SealedSink::SealedSink(std::unique_ptr<OutputSink> sealed, const SealingKeys& keys,
                       const volatile std::sig_atomic_t* stopSignal)
    : sealed_(std::move(sealed)), stopSignal_(stopSignal), plain_(kBuffers, kBufferBytes),
      message_(kBuffers, kBufferBytes), worker_([this, keys] { encrypt(keys); }) {}

SealedSink::~SealedSink() {
    stopWorker();
    if (filling_) {
        filling_.wipe();
    }
    if (reading_) {
        reading_.wipe();
    }
}

void SealedSink::encrypt(const SealingKeys& keys) {
    std::string error;
    try {
        GpgContext context;
        gpgme_ctx_t ctx = context.get();
        gpgme_data_cbs plainCalls{};
        plainCalls.read = [](void* self, void* buffer, std::size_t size) {
            return static_cast<SealedSink*>(self)->readPlain(static_cast<char*>(buffer), size);
        };
        gpgme_data_cbs sealedCalls{};
        sealedCalls.write = [](void* self, const void* buffer, std::size_t size) {
            return static_cast<SealedSink*>(self)->writeSealed(static_cast<const char*>(buffer), size);
        };
        gpgme_data_t plain = nullptr;
        gpgme_data_t sealed = nullptr;
        gpgme_data_new_from_cbs(&plain, &plainCalls, this);
        const GpgData ownPlain(plain);
        gpgme_data_new_from_cbs(&sealed, &sealedCalls, this);
        const GpgData ownSealed(sealed);
        const std::string recipients = recipientLines(keys);
        const auto flags = static_cast<gpgme_encrypt_flags_t>(GPGME_ENCRYPT_ALWAYS_TRUST | GPGME_ENCRYPT_NO_ENCRYPT_TO |
                                                              GPGME_ENCRYPT_NO_COMPRESS);
        gpgme_error_t result = 0;
        if (keys.signerFingerprint) {
            gpgme_key_t signer = nullptr;
            result = gpgme_get_key(ctx, keys.signerFingerprint->c_str(), &signer, 1);
            if (result == 0) {
                const GpgKey own(signer);
                gpgme_signers_add(ctx, signer);
                result = gpgme_op_encrypt_sign_ext(ctx, nullptr, recipients.c_str(), flags, plain, sealed);
            }
        } else {
            result = gpgme_op_encrypt_ext(ctx, nullptr, recipients.c_str(), flags, plain, sealed);
        }
        if (result != 0) {
            error = gpgErrorText(result);
            if (const gpgme_encrypt_result_t outcome = gpgme_op_encrypt_result(ctx);
                outcome != nullptr && outcome->invalid_recipients != nullptr) {
                error += " (" + std::string(outcome->invalid_recipients->fpr ? outcome->invalid_recipients->fpr : "?") +
                         ": " + gpgErrorText(outcome->invalid_recipients->reason) + ")";
            }
        }
    } catch (const SealingError& failure) {
        error = failure.what();
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    endSealed(error);
}

void SealedSink::endSealed(const std::string& error) {
    const std::lock_guard lock(mutex_);
    if (writing_ && writing_.used > 0) {
        message_.giveFull(std::move(writing_));
    }
    workerDone_ = true;
    workerError_ = error;
    callerWake_.notify_one();
}

ssize_t SealedSink::readPlain(char* buffer, std::size_t size) {
    if (cancelled_) {
        errno = ECANCELED;
        return -1;
    }
    while (!reading_ || reading_.drained()) {
        std::unique_lock lock(mutex_);
        if (reading_) {
            plain_.giveEmpty(std::move(reading_));
            callerWake_.notify_one();
        }
        workerWake_.wait(lock, [this] { return cancelled_ || plain_.hasFull() || plainEnded_; });
        if (cancelled_) {
            errno = ECANCELED;
            return -1;
        }
        reading_ = plain_.takeFull();
        if (!reading_) {
            return 0;
        }
    }
    return static_cast<ssize_t>(reading_.takeInto(buffer, size));
}

ssize_t SealedSink::writeSealed(const char* buffer, std::size_t size) {
    std::span<const char> rest(buffer, size);
    while (!rest.empty()) {
        if (cancelled_) {
            errno = ECANCELED;
            return -1;
        }
        if (!writing_) {
            std::unique_lock lock(mutex_);
            workerWake_.wait(lock, [this] { return cancelled_ || message_.hasEmpty(); });
            writing_ = message_.takeEmpty();
            continue;
        }
        rest = rest.subspan(writing_.append(rest));
        if (writing_.full()) {
            const std::lock_guard lock(mutex_);
            message_.giveFull(std::move(writing_));
            callerWake_.notify_one();
        }
    }
    return static_cast<ssize_t>(size);
}

void SealedSink::passOnPlain() {
    const std::lock_guard lock(mutex_);
    plain_.giveFull(std::move(filling_));
    workerWake_.notify_one();
}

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
        workerWake_.notify_one();
        if (!error.written()) {
            sinkError_ = error;
            cancelled_ = true;
            return false;
        }
    }
}

bool SealedSink::waitForWorker(std::unique_lock<std::mutex>& lock, bool forPlainRoom) {
    callerWake_.wait_for(lock, kStopPoll, [this, forPlainRoom] {
        return workerDone_ || message_.hasFull() || (forPlainRoom && plain_.hasEmpty());
    });
    return stopSignal_ == nullptr || *stopSignal_ == 0;
}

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
        if (workerDone_) {
            return {EIO, "GnuPG could not encrypt: " + workerError_};
        }
        filling_ = plain_.takeEmpty();
        if (!filling_ && !message_.hasFull() && !waitForWorker(lock, true)) {
            return {EINTR};
        }
    }
    return {};
}

FileWriteResult SealedSink::prepare() {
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
        workerWake_.notify_one();
    }
    for (;;) {
        if (!passOnSealed()) {
            return sinkError_;
        }
        std::unique_lock lock(mutex_);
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

void SealedSink::stopWorker() noexcept {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        workerWake_.notify_one();
    }
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SealedSink::abandon() noexcept {
    if (abandoned_) {
        return;
    }
    abandoned_ = true;
    stopWorker();
    sealed_->abandon();
}

} // namespace cardgen
