#pragma once

#include <string>

namespace cardgen {

// An armored detached signature of the bytes by the secret key with this
// fingerprint; throws SealingError when it cannot be made.
[[nodiscard]] std::string detachedSignature(const std::string& bytes, const std::string& signerFingerprint);

// What checking a detached signature found.
struct SignatureCheck {
    bool good = false;
    std::string signer;  // the fingerprint of the key that made it, when known
    std::string problem; // why it is not good
};

[[nodiscard]] SignatureCheck checkDetachedSignature(const std::string& bytes, const std::string& signature);

} // namespace cardgen
