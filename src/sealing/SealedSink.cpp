#include "sealing/SealedSink.h"

#include "sealing/GpgContext.h"
#include "sealing/SealingError.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string.h>

namespace cardgen {

namespace {

// Enough to keep gpg busy while the next block is made, little enough to stay small.
constexpr std::size_t kQueuedBytes = std::size_t{4} << 20;
// How long a wait for GnuPG goes before the stop signal is looked at again.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

void wipe(std::vector<char>& bytes) noexcept {
    explicit_bzero(bytes.data(), bytes.size());
}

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
    : sealed_(std::move(sealed)), stopSignal_(stopSignal), worker_([this, keys] { encrypt(keys); }) {}

SealedSink::~SealedSink() {
    stopWorker();
    for (Chunk& chunk : plain_) {
        wipe(chunk);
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
    const std::lock_guard lock(mutex_);
    workerDone_ = true;
    workerError_ = error;
    changed_.notify_all();
}

ssize_t SealedSink::readPlain(char* buffer, std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return cancelled_ || !plain_.empty() || plainEnded_; });
    if (cancelled_) {
        errno = ECANCELED;
        return -1;
    }
    if (plain_.empty()) {
        return 0;
    }
    Chunk& front = plain_.front();
    const std::size_t taken = std::min(size, front.size() - plainTaken_);
    std::memcpy(buffer, front.data() + plainTaken_, taken);
    plainTaken_ += taken;
    if (plainTaken_ == front.size()) {
        plainBytes_ -= front.size();
        wipe(front);
        plain_.pop_front();
        plainTaken_ = 0;
        changed_.notify_all();
    }
    return static_cast<ssize_t>(taken);
}

ssize_t SealedSink::writeSealed(const char* buffer, std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return cancelled_ || messageBytes_ < kQueuedBytes; });
    if (cancelled_) {
        errno = ECANCELED;
        return -1;
    }
    message_.emplace_back(buffer, buffer + size);
    messageBytes_ += size;
    changed_.notify_all();
    return static_cast<ssize_t>(size);
}

bool SealedSink::passOnSealed() {
    std::deque<Chunk> ready;
    {
        const std::lock_guard lock(mutex_);
        ready.swap(message_);
        messageBytes_ = 0;
        changed_.notify_all();
    }
    for (const Chunk& chunk : ready) {
        if (const FileWriteResult error = sealed_->write(chunk); !error.written()) {
            const std::lock_guard lock(mutex_);
            sinkError_ = error;
            cancelled_ = true;
            changed_.notify_all();
            return false;
        }
    }
    return true;
}

bool SealedSink::waitForWorker(std::unique_lock<std::mutex>& lock) {
    changed_.wait_for(lock, kStopPoll);
    return stopSignal_ == nullptr || *stopSignal_ == 0;
}

FileWriteResult SealedSink::write(std::span<const char> bytes) {
    if (bytes.empty()) {
        return {};
    }
    Chunk chunk(bytes.begin(), bytes.end());
    for (;;) {
        if (!passOnSealed()) {
            wipe(chunk);
            return sinkError_;
        }
        std::unique_lock lock(mutex_);
        if (workerDone_) {
            wipe(chunk);
            return {EIO, "GnuPG could not encrypt: " + workerError_};
        }
        if (plainBytes_ < kQueuedBytes) {
            plainBytes_ += chunk.size();
            plain_.push_back(std::move(chunk));
            changed_.notify_all();
            return {};
        }
        if (!waitForWorker(lock)) {
            wipe(chunk);
            return {EINTR};
        }
    }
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
        plainEnded_ = true;
        changed_.notify_all();
    }
    for (;;) {
        if (!passOnSealed()) {
            return sinkError_;
        }
        std::unique_lock lock(mutex_);
        if (workerDone_ && message_.empty()) {
            break;
        }
        if (!workerDone_ && message_.empty() && !waitForWorker(lock)) {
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
        changed_.notify_all();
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
