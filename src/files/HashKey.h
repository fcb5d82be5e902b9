/*
 * Holds 32 key bytes that start zeroed, can be copied or set through bytes(), and are wiped by the
 * destructor.
 */
#pragma once

#include <array>
#include <cstddef>

namespace cardgen {

// The 32 secret bytes that key the card hashes; wiped when dropped.
class HashKey {
public:
    static constexpr std::size_t kBytes = 32;

    HashKey() noexcept = default;
    explicit HashKey(const std::array<unsigned char, kBytes>& bytes) noexcept : bytes_(bytes) {}
    ~HashKey();
    // A copy holds its own bytes, which are wiped when that copy is destroyed.
    HashKey(const HashKey&) noexcept = default;
    HashKey& operator=(const HashKey&) noexcept = default;

    [[nodiscard]] const std::array<unsigned char, kBytes>& bytes() const noexcept { return bytes_; }
    [[nodiscard]] std::array<unsigned char, kBytes>& bytes() noexcept { return bytes_; }

private:
    std::array<unsigned char, kBytes> bytes_{};
};

} // namespace cardgen
