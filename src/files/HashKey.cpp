/*
 * Wipes the key's bytes through libsodium when a key is destroyed.
 */
#include "files/HashKey.h"

#include <sodium.h>

namespace cardgen {

HashKey::~HashKey() {
    sodium_memzero(bytes_.data(), bytes_.size());
}

} // namespace cardgen
