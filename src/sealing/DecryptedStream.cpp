#include "sealing/DecryptedStream.h"

#include "sealing/GpgContext.h"
#include "sealing/SealingError.h"

#include <cerrno>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace cardgen {

namespace {

// What the start of the file says it is.
constexpr std::size_t kSniffBytes = 4096;

std::string keyIdsOf(gpgme_decrypt_result_t result) {
    std::string ids;
    for (gpgme_recipient_t recipient = result != nullptr ? result->recipients : nullptr; recipient != nullptr;
         recipient = recipient->next) {
        ids += (ids.empty() ? "" : ", ") + std::string(recipient->keyid != nullptr ? recipient->keyid : "?");
    }
    return ids;
}

} // namespace

bool isEncryptedMessage(int fd) {
    char start[kSniffBytes];
    const ssize_t got = ::pread(fd, start, sizeof start, 0);
    if (got <= 0) {
        return false;
    }
    // An OpenPGP packet's first byte has its top bit set, and armour starts with a dash. A
    // plaintext list in ASCII starts with neither and is told apart without GPGME, whose
    // set-up starts five GnuPG processes: more time than reading millions of lines.
    if ((static_cast<unsigned char>(start[0]) & 0x80U) == 0 && start[0] != '-') {
        return false;
    }
    try {
        GpgContext context; // GPGME must be set up before any call
    } catch (const SealingError&) {
        return false;
    }
    gpgme_data_t data = nullptr;
    if (gpgme_data_new_from_mem(&data, start, static_cast<std::size_t>(got), 0) != 0) {
        return false;
    }
    const GpgData own(data);
    return gpgme_data_identify(data, 0) == GPGME_DATA_TYPE_PGP_ENCRYPTED;
}

DecryptedStream::DecryptedStream(int messageFd) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot make a socket for the decrypted list");
    }
    readFd_ = ends[0];
    writeFd_ = ends[1];
    worker_ = std::thread([this, messageFd] { decrypt(messageFd); });
}

DecryptedStream::~DecryptedStream() {
    (void)finish();
}

void DecryptedStream::decrypt(int messageFd) {
    try {
        GpgContext context;
        gpgme_ctx_t ctx = context.get();
        gpgme_data_t message = nullptr;
        gpgme_data_new_from_fd(&message, messageFd);
        const GpgData ownMessage(message);
        gpgme_data_cbs plainCalls{};
        plainCalls.write = [](void* self, const void* buffer, std::size_t size) -> ssize_t {
            const ssize_t sent = ::send(static_cast<DecryptedStream*>(self)->writeFd_, buffer, size, MSG_NOSIGNAL);
            return sent;
        };
        gpgme_data_t plain = nullptr;
        gpgme_data_new_from_cbs(&plain, &plainCalls, this);
        const GpgData ownPlain(plain);
        const gpgme_error_t error = gpgme_op_decrypt_verify(ctx, message, plain);
        outcome_.recipients = keyIdsOf(gpgme_op_decrypt_result(ctx));
        if (error != 0) {
            outcome_.error = gpgErrorText(error);
            if (gpgme_err_code(error) == GPG_ERR_NO_SECKEY) {
                outcome_.error = "no secret key at hand for it";
            }
        }
        if (const gpgme_verify_result_t verified = gpgme_op_verify_result(ctx);
            verified != nullptr && verified->signatures != nullptr) {
            const gpgme_signature_t signature = verified->signatures;
            outcome_.signer = signature->fpr != nullptr ? signature->fpr : "";
            outcome_.signatureGood = gpgme_err_code(signature->status) == GPG_ERR_NO_ERROR;
            if (!outcome_.signatureGood) {
                outcome_.signatureProblem = gpgErrorText(signature->status);
            }
        }
    } catch (const std::exception& failure) {
        outcome_.error = failure.what();
    }
    ::close(writeFd_); // the reader sees the end
    writeFd_ = -1;
}

DecryptionOutcome DecryptedStream::finish() {
    if (worker_.joinable()) {
        // A reader that stopped early: the writes fail and the decryption ends.
        ::shutdown(readFd_, SHUT_RD);
        worker_.join();
    }
    if (readFd_ >= 0) {
        ::close(readFd_);
        readFd_ = -1;
    }
    return outcome_;
}

} // namespace cardgen
