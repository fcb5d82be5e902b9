/*
 * Resolves each recipient name to one public key, read from a key file when the name is a regular
 * file and from the keyring otherwise. The signer name resolves to one secret key. Each key is
 * checked for revocation, expiry, being disabled or invalid, and the needed capability. All
 * lookups share the one GPGME context made in findSealingKeys, and listed reads each key listing
 * to its end before the next starts. The signer is also proven by making a real detached
 * signature. Every problem becomes a SealingError naming the user's argument and, once known, the
 * key's fingerprint.
 */
#include "sealing/SealingKeys.h"

#include "sealing/GpgContext.h"
#include "sealing/SealingError.h"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>

namespace cardgen {

namespace {

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Empty when the key has no user id.
std::string firstUserId(gpgme_key_t key) {
    return key->uids != nullptr && key->uids->uid != nullptr ? key->uids->uid : "";
}

// Why the key cannot be used for `use` ("encrypt" or "sign"), or empty.
std::string unusable(gpgme_key_t key, std::string_view use) {
    // The checks run in this order, so a key both revoked and expired is reported as revoked, and
    // an invalid key as disabled.
    if (key->revoked) {
        return "is revoked";
    }
    if (key->expired) {
        return "has expired";
    }
    if (key->disabled || key->invalid) {
        return "is disabled";
    }
    // Any use other than "encrypt" is checked as signing.
    const bool can = use == "encrypt" ? key->can_encrypt : key->can_sign;
    if (!can) {
        return "has no valid subkey that can " + std::string(use);
    }
    return {};
}

// Every key GPGME lists until the end.
std::vector<GpgKey> listed(gpgme_ctx_t ctx) {
    // Each listed key comes with a reference that GpgKey takes over. The loop stops at the first
    // error, the end of the list included. keylist_end closes the listing so the context can start
    // another.
    std::vector<GpgKey> keys;
    gpgme_key_t key = nullptr;
    while (gpgme_op_keylist_next(ctx, &key) == 0) {
        keys.emplace_back(key);
    }
    gpgme_op_keylist_end(ctx);
    return keys;
}

std::string describe(const std::vector<GpgKey>& keys) {
    std::string text;
    for (const GpgKey& key : keys) {
        // Joins entries of fingerprint, a space and the first user id with ", ".
        text += (text.empty() ? "" : ", ") + std::string(key->fpr) + " " + firstUserId(key.get());
    }
    return text;
}

// The one key of the keyring that `name` names.
GpgKey keyringKey(gpgme_ctx_t ctx, const std::string& name, bool secret, std::string_view role) {
    // With secret set, only keys whose secret part GPGME can see are listed.
    if (const gpgme_error_t error = gpgme_op_keylist_start(ctx, name.c_str(), secret ? 1 : 0); error != 0) {
        throw SealingError("cannot look up " + std::string(role) + " " + quoted(name) + ": " + gpgErrorText(error));
    }
    std::vector<GpgKey> keys = listed(ctx);
    // An empty secret listing is retried as a public one. A public match means the key exists
    // while its secret part is out of reach, which gets its own message.
    if (keys.empty() && secret && gpgme_op_keylist_start(ctx, name.c_str(), 0) == 0 && !listed(ctx).empty()) {
        // Secret keys are the agent's: without one they are not seen.
        throw SealingError(std::string(role) + " " + quoted(name) +
                           ": its secret key is not at hand (not in this keyring, or no gpg-agent to reach it)");
    }
    if (keys.empty()) {
        throw SealingError(std::string(role) + " " + quoted(name) + " is neither a key file nor a " +
                           (secret ? "secret key" : "key") + " in the keyring");
    }
    // Several matches are refused and listed, so the user can choose one by fingerprint.
    if (keys.size() > 1) {
        throw SealingError(std::string(role) + " " + quoted(name) + " names " + std::to_string(keys.size()) +
                           " keys (" + describe(keys) + "); give a fingerprint");
    }
    return std::move(keys.front());
}

// The one key in a key file, read without importing it.
GpgKey fileKey(gpgme_ctx_t ctx, const std::string& path) {
    gpgme_data_t raw = nullptr;
    // The final 1 makes GPGME read the file's contents into memory now.
    if (const gpgme_error_t error = gpgme_data_new_from_file(&raw, path.c_str(), 1); error != 0) {
        throw SealingError("cannot read the key file " + quoted(path) + ": " + gpgErrorText(error));
    }
    const GpgData data(raw);
    // Lists the keys in the data without adding them to the keyring.
    if (const gpgme_error_t error = gpgme_op_keylist_from_data_start(ctx, data.get(), 0); error != 0) {
        throw SealingError("cannot read the key file " + quoted(path) + ": " + gpgErrorText(error));
    }
    std::vector<GpgKey> keys = listed(ctx);
    // A file with no key, or with more than one, is refused: one file gives one recipient.
    if (keys.size() != 1) {
        throw SealingError("the key file " + quoted(path) + " holds " +
                           (keys.empty() ? std::string("no OpenPGP key") : std::to_string(keys.size()) + " keys") +
                           "; give one public key a file");
    }
    return std::move(keys.front());
}

// A missing path, a directory or any other non-regular file is taken as a keyring name instead.
bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Recipient recipientNamed(gpgme_ctx_t ctx, const std::string& name) {
    Recipient recipient;
    recipient.named = name;
    recipient.fromFile = isFile(name);
    // A line end would split the name across the lines recipientLines passes to gpg.
    if (recipient.fromFile && name.find('\n') != std::string::npos) {
        throw SealingError("a key file's name may not hold a line end");
    }
    // A key file's own fingerprint is recorded too, but gpg is later given the file, not the
    // fingerprint.
    const GpgKey key = recipient.fromFile ? fileKey(ctx, name) : keyringKey(ctx, name, false, "--encrypt-to");
    if (const std::string problem = unusable(key.get(), "encrypt"); !problem.empty()) {
        throw SealingError("--encrypt-to " + quoted(name) + ": the key " + key->fpr + " " +
                           quoted(firstUserId(key.get())) + " " + problem);
    }
    recipient.fingerprint = key->fpr;
    recipient.userId = firstUserId(key.get());
    return recipient;
}

// Signs a few bytes and throws the signature away: the agent must be there and unlock the key.
void trySigning(gpgme_ctx_t ctx, gpgme_key_t key, const std::string& name) {
    // The context is shared with every other lookup, so its signer list is cleared before the one
    // key is added.
    gpgme_signers_clear(ctx);
    gpgme_signers_add(ctx, key);
    gpgme_data_t plain = nullptr;
    gpgme_data_t signature = nullptr;
    constexpr std::string_view kProbe = "cardgen";
    // Copy flag 0 makes the data refer to kProbe's bytes, which a string literal keeps for the
    // whole program.
    gpgme_data_new_from_mem(&plain, kProbe.data(), kProbe.size(), 0);
    gpgme_data_new(&signature);
    const GpgData ownPlain(plain);
    const GpgData ownSignature(signature);
    if (const gpgme_error_t error = gpgme_op_sign(ctx, plain, signature, GPGME_SIG_MODE_DETACH); error != 0) {
        std::string hint;
        // The hint is picked by the error code, not the whole error value; other codes get none.
        if (gpgme_err_code(error) == GPG_ERR_NO_AGENT) {
            hint = " (no gpg-agent could be reached)";
        } else if (gpgme_err_code(error) == GPG_ERR_NO_PIN_ENTRY || gpgme_err_code(error) == GPG_ERR_BAD_PASSPHRASE ||
                   gpgme_err_code(error) == GPG_ERR_CANCELED || gpgme_err_code(error) == GPG_ERR_NO_PASSPHRASE) {
            hint = " (the key is locked and was not unlocked)";
        }
        throw SealingError("--sign-with " + quoted(name) + ": cannot sign with " + key->fpr + ": " +
                           gpgErrorText(error) + hint);
    }
}

} // namespace

// Recipients are resolved in the given order, and the first failure throws, so later names go
// unchecked. A name given twice is kept twice. The signer is checked only after every recipient.
SealingKeys findSealingKeys(const std::vector<std::string>& recipients, const std::optional<std::string>& signer) {
    GpgContext context;
    SealingKeys keys;
    for (const std::string& name : recipients) {
        keys.recipients.push_back(recipientNamed(context.get(), name));
    }
    if (signer) {
        const GpgKey key = keyringKey(context.get(), *signer, true, "--sign-with");
        if (const std::string problem = unusable(key.get(), "sign"); !problem.empty()) {
            throw SealingError("--sign-with " + quoted(*signer) + ": the key " + key->fpr + " " + problem);
        }
        trySigning(context.get(), key.get(), *signer);
        keys.signerFingerprint = key->fpr;
    }
    return keys;
}

} // namespace cardgen
