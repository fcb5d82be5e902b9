#include "files/CardHasher.h"

// The one-shot SHA-256 calls let a precomputed state be copied by value; through
// the EVP interface each card costs about 40% more, and libsodium's SHA-256 has no
// path for the processor's SHA instructions (five times slower here).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#include <sodium.h>

namespace cardgen {

namespace {

constexpr std::size_t kBlock = 64;

SHA256_CTX padded(const HashKey& key, unsigned char pad) noexcept {
    unsigned char block[kBlock];
    for (std::size_t i = 0; i < kBlock; ++i) {
        block[i] = static_cast<unsigned char>((i < HashKey::kBytes ? key.bytes()[i] : 0) ^ pad);
    }
    SHA256_CTX state;
    SHA256_Init(&state);
    SHA256_Update(&state, block, kBlock);
    sodium_memzero(block, kBlock);
    return state;
}

} // namespace

struct CardHasher::Pads {
    SHA256_CTX inner;
    SHA256_CTX outer;

    ~Pads() { sodium_memzero(this, sizeof *this); }
};

CardHasher::CardHasher(const HashKey& key) : pads_(new Pads{padded(key, 0x36), padded(key, 0x5c)}) {
}

CardHasher::~CardHasher() = default;

CardHasher::CardHasher(const CardHasher& other) : pads_(new Pads(*other.pads_)) {
}

CardHasher::Mac CardHasher::mac(std::string_view cardNumber, std::string_view password) const noexcept {
    static constexpr unsigned char kZero = 0;
    unsigned char inner[SHA256_DIGEST_LENGTH];
    SHA256_CTX state = pads_->inner;
    SHA256_Update(&state, cardNumber.data(), cardNumber.size());
    SHA256_Update(&state, &kZero, 1);
    SHA256_Update(&state, password.data(), password.size());
    SHA256_Final(inner, &state);

    Mac result;
    state = pads_->outer;
    SHA256_Update(&state, inner, sizeof inner);
    SHA256_Final(result.data(), &state);
    return result;
}

} // namespace cardgen
