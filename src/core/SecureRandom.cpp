#include "core/SecureRandom.h"

#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <sys/random.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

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

SecureRandom::SecureRandom() : SecureRandom(keyedStreamSource()) {
}

SecureRandom::SecureRandom(ByteSource source)
    : source_(std::move(source)), buffer_(std::make_unique<unsigned char[]>(kBlockSize)) {
    if (!source_) {
        throw std::invalid_argument("SecureRandom needs a byte source.");
    }
    watchForks();
}

SecureRandom::~SecureRandom() {
    sodium_memzero(buffer_.get(), kBlockSize);
}

std::int32_t SecureRandom::randomInRange(std::int32_t lo, std::int32_t hi) {
    std::tie(lo, hi) = orderedBounds(lo, hi);
    if (lo == hi) {
        return lo;
    }
    // At most 2^31 values, so the count fits.
    const std::uint32_t count = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1u;
    if (count <= 256u) {
        // Values from the limit up would favour the low results; draw again instead.
        const unsigned limit = 256u - 256u % count;
        unsigned value = nextByte();
        while (value >= limit) {
            value = nextByte();
        }
        return lo + static_cast<std::int32_t>(value % count);
    }
    constexpr std::uint64_t kWords = std::uint64_t{1} << 32;
    const std::uint64_t limit = kWords - kWords % count;
    std::uint32_t value = nextWord();
    while (value >= limit) {
        value = nextWord();
    }
    return lo + static_cast<std::int32_t>(value % count);
}

std::uint32_t SecureRandom::nextWord() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        value |= static_cast<std::uint32_t>(nextByte()) << shift;
    }
    return value;
}

void SecureRandom::refill() {
    generation_ = forkGeneration();
    source_(buffer_.get(), kBlockSize);
    position_ = 0;
}

void SecureRandom::ensureAvailable() {
    initSodium();
}

SecureRandom::ByteSource SecureRandom::systemSource() {
    initSodium();
    return [](unsigned char* bytes, std::size_t size) { randombytes_buf(bytes, size); };
}

SecureRandom::ByteSource SecureRandom::keyedStreamSource() {
    initSodium();
    return [](unsigned char* bytes, std::size_t size) {
        unsigned char key[randombytes_SEEDBYTES];
        randombytes_buf(key, sizeof key);
        randombytes_buf_deterministic(bytes, size, key);
        sodium_memzero(key, sizeof key);
    };
}

} // namespace cardgen
