#include "platform/SecureBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cardgen {

namespace {

bool isCharacterDevice(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    const bool device = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
    if (fd >= 0) {
        ::close(fd);
    }
    return device;
}

// What libsodium needs to start: getrandom(), or else /dev/random to wait on and a
// random device to read. Without them it would abort the process with no word.
bool systemGeneratorAvailable() {
    unsigned char byte = 0;
    ssize_t got = 0;
    do {
        got = ::getrandom(&byte, 1, 0);
    } while (got < 0 && errno == EINTR);
    if (got == 1) {
        return true;
    }
    return isCharacterDevice("/dev/random") &&
           (isCharacterDevice("/dev/urandom") || isCharacterDevice("/dev/random"));
}

void initSodium() {
    // Looked at once; sodium_init is safe to repeat, but its result only needs checking once.
    static const int result = systemGeneratorAvailable() ? sodium_init() : -1;
    if (result < 0) {
        throw std::runtime_error("The system's secure random generator could not be initialised.");
    }
}

} // namespace

void requireSystemGenerator() {
    initSodium();
}

ByteSource systemBytes() {
    initSodium();
    return [](unsigned char* bytes, std::size_t size) { randombytes_buf(bytes, size); };
}

ByteSource keyedStreamBytes() {
    initSodium();
    return [](unsigned char* bytes, std::size_t size) {
        unsigned char key[randombytes_SEEDBYTES];
        randombytes_buf(key, sizeof key);
        randombytes_buf_deterministic(bytes, size, key);
        sodium_memzero(key, sizeof key);
    };
}

} // namespace cardgen
