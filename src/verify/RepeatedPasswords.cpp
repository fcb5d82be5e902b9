#include "verify/RepeatedPasswords.h"

#include "engine/PasswordClass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <sodium.h>
#include <span>
#include <stdexcept>

namespace cardgen {

namespace {

constexpr std::size_t kExactLength = 10;
constexpr std::uint64_t kHashedMark = std::uint64_t{1} << 63;
// A guess from the file size may be far too high; the table grows when it was too low.
constexpr std::uint64_t kMaxStartSlots = std::uint64_t{1} << 26;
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

RepeatedPasswords::RepeatedPasswords(std::uint64_t expected, std::uint64_t memoryLimit)
    : memoryLimit_(memoryLimit) {
    if (sodium_init() < 0) {
        throw std::runtime_error("The system's secure random generator could not be initialised.");
    }
    randombytes_buf(key_, sizeof key_);
    randombytes_buf(&seed_, sizeof seed_);
    seed_ |= 1;
    std::uint64_t slots = std::bit_ceil(std::clamp<std::uint64_t>(expected, 512, kMaxStartSlots / 2) * 2);
    while (slots > 1024 && slots * sizeof(std::uint64_t) > memoryLimit_) {
        slots /= 2;
    }
    allocate(slots);
    filling_.reserve(kBatch);
    handed_.reserve(kBatch);
}

void RepeatedPasswords::add(std::string_view password) {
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
    filling_.push_back(value);
    if (filling_.size() == kBatch) {
        handOver();
    }
}

std::uint64_t RepeatedPasswords::repeated() {
    handOver();
    worker_.wait();
    return repeated_;
}

void RepeatedPasswords::handOver() {
    worker_.wait();
    handed_.swap(filling_);
    filling_.clear();
    if (!handed_.empty() && counting()) {
        worker_.start([this] { insertBatch(handed_); });
    }
}

void RepeatedPasswords::allocate(std::size_t count) {
    pages_ = ZeroedPages(count * sizeof(std::uint64_t));
    slots_ = static_cast<std::uint64_t*>(pages_.data());
    slotCount_ = count;
}

std::size_t RepeatedPasswords::slotOf(std::uint64_t value) const noexcept {
    // A multiply by an odd random number, then the high bits: a different spread on every run.
    const std::uint64_t mixed = (value ^ (value >> 29)) * seed_;
    return static_cast<std::size_t>(mixed >> (64 - std::countr_zero(slotCount_)));
}

void RepeatedPasswords::insertBatch(const std::vector<std::uint64_t>& values) {
    for (std::size_t i = 0; i < values.size() && counting(); ++i) {
        if (i + kPrefetchDistance < values.size()) {
            __builtin_prefetch(slots_ + slotOf(values[i + kPrefetchDistance]));
        }
        insert(values[i]);
    }
}

void RepeatedPasswords::insert(std::uint64_t value) {
    const std::size_t mask = slotCount_ - 1;
    for (std::size_t slot = slotOf(value);; slot = (slot + 1) & mask) {
        if (slots_[slot] == value) {
            ++repeated_;
            return;
        }
        if (slots_[slot] == 0) {
            slots_[slot] = value;
            if (++used_ * 2 > slotCount_) {
                grow();
            }
            return;
        }
    }
}

void RepeatedPasswords::grow() {
    if (slotCount_ * 2 * sizeof(std::uint64_t) > memoryLimit_) {
        gaveUp_ = true;
        allocate(0);
        return;
    }
    ZeroedPages old = std::move(pages_);
    const std::span<const std::uint64_t> values(static_cast<const std::uint64_t*>(old.data()), slotCount_);
    allocate(slotCount_ * 2);
    used_ = 0;
    const std::size_t mask = slotCount_ - 1;
    for (const std::uint64_t value : values) {
        if (value != 0) {
            std::size_t slot = slotOf(value);
            while (slots_[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            slots_[slot] = value;
            ++used_;
        }
    }
}

} // namespace cardgen
