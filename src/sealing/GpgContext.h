#pragma once

#include <gpgme.h>

#include <memory>
#include <string>

namespace cardgen {

// A GPGME context for OpenPGP in the user's keyring (GNUPGHOME), binary output.
class GpgContext {
public:
    // Throws SealingError when GPGME or its GnuPG engine cannot be used.
    GpgContext();
    ~GpgContext();
    GpgContext(const GpgContext&) = delete;
    GpgContext& operator=(const GpgContext&) = delete;

    [[nodiscard]] gpgme_ctx_t get() const noexcept { return ctx_; }

private:
    gpgme_ctx_t ctx_ = nullptr;
};

// GPGME's text for an error.
[[nodiscard]] std::string gpgErrorText(gpgme_error_t error);

// Keys are counted references; this gives them back.
struct GpgKeyRelease {
    void operator()(gpgme_key_t key) const noexcept { gpgme_key_unref(key); }
};
using GpgKey = std::unique_ptr<std::remove_pointer_t<gpgme_key_t>, GpgKeyRelease>;

struct GpgDataRelease {
    void operator()(gpgme_data_t data) const noexcept { gpgme_data_release(data); }
};
using GpgData = std::unique_ptr<std::remove_pointer_t<gpgme_data_t>, GpgDataRelease>;

} // namespace cardgen
