/*
 * Makes two libsodium byte sources: one fills straight from the system generator, the other
 * expands a fresh random key into a deterministic stream per fill. Making either source starts
 * libsodium first.
 */
#include "core/SecureBytes.h"

#include <sodium.h>
#include <stdexcept>

namespace cardgen {

namespace {

void initSodium() {
    // sodium_init is safe to repeat, but its result only needs checking once.
    static const int result = sodium_init();
    if (result < 0) {
        throw std::runtime_error("The system's secure random generator could not be initialised.");
    }
}

} // namespace

ByteSource systemBytes() {
    initSodium();
    return [](unsigned char* bytes, std::size_t size) { randombytes_buf(bytes, size); };
}

ByteSource keyedStreamBytes() {
    initSodium();
    return [](unsigned char* bytes, std::size_t size) {
        unsigned char key[randombytes_SEEDBYTES];
        randombytes_buf(key, sizeof key);
        // Each call draws its own key, so fills do not continue one stream; the key is wiped once
        // used.
        randombytes_buf_deterministic(bytes, size, key);
        sodium_memzero(key, sizeof key);
    };
}

} // namespace cardgen
