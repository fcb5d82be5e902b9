#include "files/Sha256.h"

#include "text/Hex.h"

#include <array>
#include <openssl/evp.h>
#include <stdexcept>

namespace cardgen {

// OpenSSL's digest uses the processor's SHA instructions where there are any:
// hashing then keeps pace with the generator on a large file.
struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("cannot start a SHA-256 digest");
    }
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) noexcept {
    EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha256::hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, digest.data(), &length);
    std::string text;
    appendHex(text, std::span(digest.data(), length));
    return text;
}

std::string Sha256::of(std::string_view bytes) {
    Sha256 sha;
    sha.add(bytes);
    return sha.hex();
}

} // namespace cardgen
