#pragma once

#include <cstdint>
#include <string>
#include <thread>

namespace cardgen {

// What decrypting a message found out about it.
struct DecryptionOutcome {
    std::string error;                  // why it could not be decrypted; empty when it was
    std::string recipients;             // the key ids it was encrypted to, for messages
    std::string signer;                 // the fingerprint of a signature's key, when signed
    bool signatureGood = false;         // the signature verifies with a valid key
    std::string signatureProblem;       // why it does not, when signed
};

// Whether the bytes at the start of a file are an OpenPGP encrypted message.
[[nodiscard]] bool isEncryptedMessage(int fd);

// Decrypts an OpenPGP message as it is read (GnuPG through GPGME, the secret key
// through gpg-agent): the plaintext comes out of fd(), a socket in memory, so that
// none of it reaches a file system.
class DecryptedStream {
public:
    // Reads the message from messageFd, which stays the caller's.
    explicit DecryptedStream(int messageFd);
    ~DecryptedStream();
    DecryptedStream(const DecryptedStream&) = delete;
    DecryptedStream& operator=(const DecryptedStream&) = delete;

    // The plaintext, to read until its end.
    [[nodiscard]] int fd() const noexcept { return readFd_; }
    // Waits for the decryption to end (a reader that stopped early ends it).
    [[nodiscard]] DecryptionOutcome finish();

private:
    void decrypt(int messageFd);

    int readFd_ = -1;
    int writeFd_ = -1;
    DecryptionOutcome outcome_;
    std::thread worker_;
};

} // namespace cardgen
