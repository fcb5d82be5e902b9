#pragma once

#include "files/HashKey.h"
#include "files/Sha256Blocks.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace cardgen {

// HMAC-SHA256 of a card: over the card number's bytes, one zero byte and the
// password's bytes, keyed with the 32 key bytes. The zero byte keeps "AB"+"12" and
// "AB1"+"2" apart.
//
// The hashes after the key's inner and outer pad are made once, so a card whose
// message fits one block costs two runs of the compression function.
class CardHasher {
public:
    using Mac = std::array<unsigned char, 32>;
    // The inner hash's only block of a card: its message and SHA-256's padding.
    using Block = std::array<unsigned char, kSha256Block>;

    // The kernel is the processor's fastest unless one is named (the tests name each).
    explicit CardHasher(const HashKey& key, Sha256Kernel kernel = fastestSha256Kernel());
    ~CardHasher();
    CardHasher(const CardHasher& other) noexcept = default;
    CardHasher& operator=(const CardHasher&) = delete;

    [[nodiscard]] Mac mac(std::string_view cardNumber, std::string_view password) const noexcept;

    // Lays out a card's block for macs(); false when its message takes more than one block.
    [[nodiscard]] static bool oneBlock(std::string_view cardNumber, std::string_view password,
                                       Block& block) noexcept;
    // The MAC of each block into macs, several cards under way at once.
    void macs(std::span<const Block> blocks, Mac* macs) const noexcept;

private:
    // The outer hash over the inner one's digest.
    [[nodiscard]] Mac outerMac(const Sha256Words& inner) const noexcept;

    Sha256Words inner_;
    Sha256Words outer_;
    Sha256Kernel kernel_;
};

} // namespace cardgen
