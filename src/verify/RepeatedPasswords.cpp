#include "verify/RepeatedPasswords.h"

#include "engine/PasswordClass.h"
#include "platform/BackgroundWorker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <sodium.h>
#include <span>
#include <thread>
#include <stdexcept>

namespace cardgen {

namespace {

constexpr std::size_t kExactLength = 10;
constexpr std::uint64_t kHashedMark = std::uint64_t{1} << 63;
// A part's values are put aside in chunks that grow to this many.
constexpr std::size_t kFirstChunk = 256;
constexpr std::size_t kLargestChunk = 8192;
// The chunks are cut from mappings of this size.
constexpr std::size_t kArenaBytes = std::size_t{32} << 20;
// The size of a part's chunk number `index`.
constexpr std::size_t chunkRoom(std::size_t index) noexcept {
    return std::min(kFirstChunk << std::min<std::size_t>(index, 6), kLargestChunk);
}
// How far ahead of its insert a slot is fetched.
constexpr std::size_t kPrefetchDistance = 16;

// 1..58 for the characters of the classes: no character is 0, so the packed
// numbers of different passwords differ even when their lengths do.
constexpr std::array<unsigned char, 256> kCodes = [] {
    std::array<unsigned char, 256> codes{};
    unsigned char next = 1;
    for (const CharacterKind& kind : kCharacterKinds) {
        for (const char c : kind.characters) {
            codes[static_cast<unsigned char>(c)] = next++;
        }
    }
    return codes;
}();
static_assert(
    [] {
        std::size_t characters = 0;
        for (const CharacterKind& kind : kCharacterKinds) {
            characters += kind.characters.size();
        }
        return characters < 64;
    }(),
    "a character must fit in the six bits it is packed into");

} // namespace

RepeatedPasswords::RepeatedPasswords(std::uint64_t memoryLimit)
    : memoryLimit_(memoryLimit), own_(collector()) {
    if (sodium_init() < 0) {
        throw std::runtime_error("The system's secure random generator could not be initialised.");
    }
    randombytes_buf(key_, sizeof key_);
    randombytes_buf(&seed_, sizeof seed_);
    seed_ |= 1;
}

RepeatedPasswords::~RepeatedPasswords() = default;

RepeatedPasswords::Collector& RepeatedPasswords::collector() {
    const std::lock_guard lock(collectorsLock_);
    return collectors_.emplace_back(Collector(*this));
}

std::uint64_t RepeatedPasswords::valueOf(std::string_view password) const noexcept {
    std::uint64_t value = 0;
    if (password.size() <= kExactLength) {
        for (const char c : password) {
            value = (value << 6) | kCodes[static_cast<unsigned char>(c)];
        }
    } else {
        crypto_shorthash(reinterpret_cast<unsigned char*>(&value),
                         reinterpret_cast<const unsigned char*>(password.data()), password.size(), key_);
        value |= kHashedMark;
    }
    return value;
}

std::uint64_t RepeatedPasswords::mixed(std::uint64_t value) const noexcept {
    // A multiply by an odd random number, then the high bits: a different spread on
    // every run, lest a list be made to pile into one part. The top bits pick the
    // part, the next ones the slot in its table. One to one: x ^ (x >> 29) can be
    // undone, and so can a multiply by an odd number.
    return (value ^ (value >> 29)) * seed_;
}

bool RepeatedPasswords::take(std::uint64_t bytes) noexcept {
    if (held_.fetch_add(bytes, std::memory_order_relaxed) + bytes > memoryLimit_) {
        gaveUp_ = true;
    }
    return counting();
}

void RepeatedPasswords::Collector::add(std::string_view password) {
    if (!owner_.counting()) {
        return;
    }
    // Kept mixed: the mix is one to one, so equal numbers stay equal and only 0 gives 0.
    const std::uint64_t mixed = owner_.mixed(owner_.valueOf(password));
    append(parts_[mixed >> (64 - kPartBits)], mixed);
}

void RepeatedPasswords::Collector::append(Part& part, std::uint64_t value) {
    if (part.lastSize == part.lastRoom) {
        const std::size_t room = chunkRoom(part.chunks.size());
        if (!owner_.take(room * sizeof(std::uint64_t))) {
            return;
        }
        part.chunks.push_back(carve(room));
        part.lastRoom = room;
        part.lastSize = 0;
    }
    part.chunks.back()[part.lastSize++] = value;
    ++part.count;
}

std::uint64_t* RepeatedPasswords::Collector::carve(std::size_t count) {
    const std::size_t bytes = count * sizeof(std::uint64_t);
    if (arenas_.empty() || arenaUsed_ + bytes > arenas_.back().size()) {
        // Only what is touched takes memory.
        arenas_.emplace_back(std::max(kArenaBytes, bytes));
        arenaUsed_ = 0;
    }
    auto* chunk = static_cast<std::uint64_t*>(arenas_.back().data()) + arenaUsed_ / sizeof(std::uint64_t);
    arenaUsed_ += bytes;
    return chunk;
}

std::uint64_t RepeatedPasswords::repeatedIn(std::size_t part, std::vector<std::uint64_t>& table) const {
    std::uint64_t count = 0;
    for (const Collector& collector : collectors_) {
        count += collector.parts_[part].count;
    }
    if (count == 0) {
        return 0;
    }
    // At most three quarters full. Slot 0 holds no value: every value is at least 1.
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(count + count / 3 + 1, 64));
    const auto shift = static_cast<unsigned>(64 - std::countr_zero(slots));
    const std::size_t mask = slots - 1;
    table.assign(slots, 0);
    std::uint64_t* const slot = table.data();
    const auto home = [&](std::uint64_t mixed) {
        return static_cast<std::size_t>((mixed << kPartBits) >> shift);
    };
    std::uint64_t repeated = 0;
    for (const Collector& collector : collectors_) {
        const Collector::Part& values = collector.parts_[part];
        for (std::size_t c = 0; c < values.chunks.size(); ++c) {
            const std::uint64_t* chunk = values.chunks[c];
            const std::size_t size = c + 1 == values.chunks.size() ? values.lastSize : chunkRoom(c);
            for (std::size_t i = 0; i < size; ++i) {
                if (i + kPrefetchDistance < size) {
                    __builtin_prefetch(slot + home(chunk[i + kPrefetchDistance]));
                }
                const std::uint64_t value = chunk[i];
                std::size_t at = home(value);
                while (slot[at] != 0 && slot[at] != value) {
                    at = (at + 1) & mask;
                }
                repeated += slot[at] == value ? 1 : 0;
                slot[at] = value;
            }
        }
    }
    return repeated;
}

std::uint64_t RepeatedPasswords::repeated() {
    if (!counting()) {
        return 0;
    }
    // Parts on this thread and one more, each taking the next part not yet taken.
    std::atomic<std::size_t> next = 0;
    std::atomic<std::uint64_t> total = 0;
    const auto count = [&] {
        std::vector<std::uint64_t> table;
        for (std::size_t part = next++; part < kParts; part = next++) {
            total += repeatedIn(part, table);
        }
    };
    BackgroundWorker helper;
    helper.start(count);
    count();
    helper.wait();
    return total;
}

} // namespace cardgen
