/*
 * Keeps a set of keyed 64-bit password hashes in a linear-probing table over zeroed pages, where
 * zero marks an empty slot. The constructor sizes the table and draws a random key. accept probes
 * from hash % slotCount_ and either finds the hash or claims the first empty slot. expect
 * prefetches that same starting slot ahead of an accept.
 */
#include "cli/UniquePasswordSet.h"

#include "platform/SecureBytes.h"

#include <new>
#include <sodium.h>
#include <stdexcept>

namespace cardgen {

UniquePasswordSet::UniquePasswordSet(std::uint64_t capacity)
    : capacity_(capacity), slotCount_(capacity < 4 ? 8 : capacity * 2) {
    static_assert(kKeyBytes == crypto_shorthash_KEYBYTES);
    requireSystemGenerator();
    // Checked before the multiplication below, so the byte count cannot wrap.
    if (slotCount_ > SIZE_MAX / sizeof(std::uint64_t)) {
        throw std::bad_alloc();
    }
    pages_ = ZeroedPages(static_cast<std::size_t>(slotCount_) * sizeof(std::uint64_t));
    slots_ = static_cast<std::uint64_t*>(pages_.data());
    randombytes_buf(key_, sizeof key_);
}

UniquePasswordSet::~UniquePasswordSet() {
    sodium_memzero(key_, sizeof key_);
}

bool UniquePasswordSet::accept(std::string_view password) {
    const std::uint64_t hash = hashOf(password);
    std::uint64_t slot = hash % slotCount_;
    while (slots_[slot] != 0) {
        if (slots_[slot] == hash) {
            return false;
        }
        slot = slot + 1 == slotCount_ ? 0 : slot + 1;
    }
    // A repeat is still told once the set is full; only a new hash past capacity throws.
    if (size_ == capacity_) {
        throw std::length_error("UniquePasswordSet is full.");
    }
    slots_[slot] = hash;
    ++size_;
    return true;
}

void UniquePasswordSet::expect(std::string_view password) {
    __builtin_prefetch(slots_ + hashOf(password) % slotCount_);
}

std::uint64_t UniquePasswordSet::hashOf(std::string_view password) const noexcept {
    unsigned char digest[crypto_shorthash_BYTES];
    crypto_shorthash(digest, reinterpret_cast<const unsigned char*>(password.data()), password.size(), key_);
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < sizeof digest; ++i) {
        hash |= std::uint64_t{digest[i]} << (8 * i);
    }
    // A password whose hash is 0 is stored as 1, so it collides with those that really hash to 1.
    return hash == 0 ? 1 : hash;
}

} // namespace cardgen
