#pragma once

#include "platform/BackgroundWorker.h"
#include "platform/ZeroedPages.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cardgen {

// Counts the passwords that were seen before. Passwords of up to ten characters
// of the password classes are kept exactly as 60-bit numbers; longer ones as keyed
// 64-bit hashes. Kept in a flat table at most half full: 16 to 32 bytes a password.
// The table lives on a thread of its own, fed in batches: its lookups wait on
// memory, and the reading of the list need not wait with them.
class RepeatedPasswords {
public:
    // Sized for about `expected` passwords; grows past that until its table would
    // take more than memoryLimit bytes, and then stops counting.
    RepeatedPasswords(std::uint64_t expected, std::uint64_t memoryLimit);
    RepeatedPasswords(const RepeatedPasswords&) = delete;
    RepeatedPasswords& operator=(const RepeatedPasswords&) = delete;

    // The password must hold only 0-9, a-x and A-X and at least one character.
    void add(std::string_view password);
    // The count of passwords seen before, once every added one is in.
    [[nodiscard]] std::uint64_t repeated();
    // False once the table has outgrown its memory limit.
    [[nodiscard]] bool counting() const noexcept { return !gaveUp_.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kBatch = 1 << 16;

    // Waits until the table thread is idle and gives it the batch being filled.
    void handOver();
    void insertBatch(const std::vector<std::uint64_t>& values);
    void insert(std::uint64_t value);
    void grow();
    // A new empty table of `count` slots.
    void allocate(std::size_t count);
    [[nodiscard]] std::size_t slotOf(std::uint64_t value) const noexcept;

    // Reading side.
    std::vector<std::uint64_t> filling_;
    unsigned char key_[16];

    // Table side.
    std::vector<std::uint64_t> handed_;
    // The slots, 0 for an empty one; a power of two of them. Nothing is cleared up
    // front: the table is as large as the list and the reading waits for none of it.
    ZeroedPages pages_;
    std::uint64_t* slots_ = nullptr;
    std::size_t slotCount_ = 0;
    std::size_t used_ = 0;
    std::uint64_t repeated_ = 0;
    std::uint64_t seed_ = 0;
    std::uint64_t memoryLimit_;
    std::atomic<bool> gaveUp_ = false;

    BackgroundWorker worker_; // last, so that it stops before the table goes
};

} // namespace cardgen
