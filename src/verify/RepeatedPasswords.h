#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cardgen {

// Counts the passwords that were seen before. Passwords of up to ten characters
// from 0-9, a-x, A-X are kept exactly as 60-bit numbers; longer ones as keyed
// 64-bit hashes. Kept in a flat table at most half full: 16 to 32 bytes a password.
class RepeatedPasswords {
public:
    // Sized for about `expected` passwords; grows past that until its table would
    // take more than memoryLimit bytes, and then stops counting.
    RepeatedPasswords(std::uint64_t expected, std::uint64_t memoryLimit);

    // The password must hold only 0-9, a-x and A-X and at least one character.
    void add(std::string_view password);
    // The count so far of passwords seen before.
    [[nodiscard]] std::uint64_t repeated();
    // False once the table has outgrown its memory limit.
    [[nodiscard]] bool counting() const noexcept { return !gaveUp_; }

private:
    // Lookups wait in a short queue while their slots are fetched from memory.
    static constexpr std::size_t kQueue = 16;

    void insert(std::uint64_t value);
    void grow();
    [[nodiscard]] std::size_t slotOf(std::uint64_t value) const noexcept;

    std::vector<std::uint64_t> slots_; // 0: empty
    std::size_t used_ = 0;
    std::uint64_t repeated_ = 0;
    std::uint64_t seed_;
    unsigned char key_[16];
    std::array<std::uint64_t, kQueue> queue_{};
    std::uint64_t added_ = 0; // since the queue was last emptied
    std::uint64_t memoryLimit_;
    bool gaveUp_ = false;
};

} // namespace cardgen
