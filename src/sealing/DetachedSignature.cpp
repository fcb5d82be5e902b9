/*
 * Makes and checks armored detached OpenPGP signatures over bytes held in memory, through GPGME,
 * with a fresh GpgContext for each call. Signing looks up the secret key by fingerprint, makes it
 * the only signer and copies the signature out of a memory data object. Checking verifies the
 * signature against the bytes and reports only the first signature's key and status.
 */
#include "sealing/DetachedSignature.h"

#include "sealing/GpgContext.h"
#include "sealing/SealingError.h"

namespace cardgen {

namespace {

GpgData memoryData(const std::string& bytes) {
    gpgme_data_t data = nullptr;
    // A zero copy flag makes GPGME read `bytes` in place, so the string must outlive the returned
    // data object.
    if (gpgme_data_new_from_mem(&data, bytes.data(), bytes.size(), 0) != 0) {
        throw SealingError("out of memory");
    }
    return GpgData(data);
}

} // namespace

std::string detachedSignature(const std::string& bytes, const std::string& signerFingerprint) {
    GpgContext context;
    gpgme_ctx_t ctx = context.get();
    gpgme_set_armor(ctx, 1);
    gpgme_key_t key = nullptr;
    // The final 1 asks for the secret key, so a fingerprint with only a public key fails here.
    if (const gpgme_error_t error = gpgme_get_key(ctx, signerFingerprint.c_str(), &key, 1); error != 0) {
        throw SealingError("cannot sign with " + signerFingerprint + ": " + gpgErrorText(error));
    }
    const GpgKey own(key);
    gpgme_signers_add(ctx, key);
    const GpgData plain = memoryData(bytes);
    gpgme_data_t raw = nullptr;
    gpgme_data_new(&raw);
    const GpgData signature(raw);
    if (const gpgme_error_t error = gpgme_op_sign(ctx, plain.get(), signature.get(), GPGME_SIG_MODE_DETACH);
        error != 0) {
        throw SealingError("cannot sign with " + signerFingerprint + ": " + gpgErrorText(error));
    }
    std::size_t size = 0;
    // release() hands the object to gpgme_data_release_and_get_mem, which frees it, so the GpgData
    // does not release it a second time.
    char* text = gpgme_data_release_and_get_mem(const_cast<GpgData&>(signature).release(), &size);
    std::string result(text, size);
    gpgme_free(text);
    return result;
}

SignatureCheck checkDetachedSignature(const std::string& bytes, const std::string& signature) {
    GpgContext context;
    gpgme_ctx_t ctx = context.get();
    const GpgData signed_ = memoryData(bytes);
    const GpgData sig = memoryData(signature);
    SignatureCheck check;
    // Only failures of the verification itself land here. A signature that is merely bad comes
    // back without an error and carries its status in first->status.
    if (const gpgme_error_t error = gpgme_op_verify(ctx, sig.get(), signed_.get(), nullptr); error != 0) {
        check.problem = gpgErrorText(error);
        return check;
    }
    const gpgme_verify_result_t result = gpgme_op_verify_result(ctx);
    if (result == nullptr || result->signatures == nullptr) {
        check.problem = "it holds no signature";
        return check;
    }
    const gpgme_signature_t first = result->signatures;
    check.signer = first->fpr != nullptr ? first->fpr : "";
    check.good = gpgme_err_code(first->status) == GPG_ERR_NO_ERROR;
    if (!check.good) {
        check.problem = gpgErrorText(first->status);
    }
    return check;
}

} // namespace cardgen
