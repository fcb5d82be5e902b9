#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cardgen {

// A key a list is encrypted to: a public key file (armored or binary, used without
// importing it) or a key of the user's keyring, named by fingerprint or user id.
struct Recipient {
    std::string named;       // as the user wrote it
    std::string fingerprint; // of the primary key
    std::string userId;      // the first user id, for messages
    bool fromFile = false;
};

// The keys a run seals with: every recipient, and the signing key if any.
struct SealingKeys {
    std::vector<Recipient> recipients;
    std::optional<std::string> signerFingerprint;
};

// Finds every named key and checks that it can do its part now: not expired, not
// revoked, able to encrypt (recipients) or to sign (the signer, which must have its
// secret key in the keyring and be unlocked by the agent: a signature is made and
// thrown away to find out). Throws SealingError naming the first key that fails.
[[nodiscard]] SealingKeys findSealingKeys(const std::vector<std::string>& recipients,
                                          const std::optional<std::string>& signer);

} // namespace cardgen
