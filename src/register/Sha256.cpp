/*
 * Wraps libsodium's incremental SHA-256: State keeps the libsodium struct behind a pointer, add
 * takes bytes in any number of pieces, hex finishes the hash as 64 lowercase hex digits, and of
 * hashes a single buffer.
 */
#include "register/Sha256.h"

#include <array>
#include <sodium.h>

namespace cardgen {

struct Sha256::State {
    crypto_hash_sha256_state sha{};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    crypto_hash_sha256_init(&state_->sha);
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) noexcept {
    crypto_hash_sha256_update(&state_->sha, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Sha256::hex() {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state_->sha, digest.data());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> text{};
    sodium_bin2hex(text.data(), text.size(), digest.data(), digest.size());
    // The buffer holds 65 chars for bin2hex's terminator; only the 64 digits are returned.
    return std::string(text.data(), digest.size() * 2);
}

std::string Sha256::of(std::string_view bytes) {
    Sha256 sha;
    sha.add(bytes);
    return sha.hex();
}

} // namespace cardgen
