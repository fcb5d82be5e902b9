/*
 * Sets GPGME up once per process and makes OpenPGP contexts. Each GpgContext runs that set-up
 * first, and a failure found there is kept, so every later constructor throws the same error
 * without checking again.
 */
#include "sealing/GpgContext.h"

#include "sealing/SealingError.h"

#include <clocale>
#include <mutex>

namespace cardgen {

namespace {

// GPGME wants its version checked once before any other call.
void initialiseOnce() {
    static std::once_flag once;
    static std::string problem;
    std::call_once(once, [] {
        gpgme_check_version(nullptr);
        // This passes the process's current LC_CTYPE on to GPGME.
        gpgme_set_locale(nullptr, LC_CTYPE, std::setlocale(LC_CTYPE, nullptr));
        if (const gpgme_error_t error = gpgme_engine_check_version(GPGME_PROTOCOL_OpenPGP); error != 0) {
            problem = "GnuPG cannot be used: " + gpgErrorText(error) + " (is the gnupg package installed?)";
        }
    });
    if (!problem.empty()) {
        throw SealingError(problem);
    }
}

} // namespace

std::string gpgErrorText(gpgme_error_t error) {
    char text[256] = {};
    // The zeroed buffer keeps the text terminated, and longer text is cut to fit its 256 bytes.
    gpgme_strerror_r(error, text, sizeof text);
    return text;
}

GpgContext::GpgContext() {
    initialiseOnce();
    if (const gpgme_error_t error = gpgme_new(&ctx_); error != 0) {
        throw SealingError("GnuPG cannot be used: " + gpgErrorText(error));
    }
    gpgme_set_protocol(ctx_, GPGME_PROTOCOL_OpenPGP);
    gpgme_set_armor(ctx_, 0);
}

GpgContext::~GpgContext() {
    gpgme_release(ctx_);
}

} // namespace cardgen
