#pragma once

#include "files/HashKey.h"

#include <array>
#include <memory>
#include <string_view>

namespace cardgen {

// HMAC-SHA256 of a card: over the card number's bytes, one zero byte and the
// password's bytes, keyed with the 32 key bytes. The zero byte keeps "AB"+"12" and
// "AB1"+"2" apart.
class CardHasher {
public:
    using Mac = std::array<unsigned char, 32>;

    explicit CardHasher(const HashKey& key);
    ~CardHasher();
    CardHasher(const CardHasher& other);
    CardHasher& operator=(const CardHasher&) = delete;

    [[nodiscard]] Mac mac(std::string_view cardNumber, std::string_view password) const noexcept;

private:
    struct Pads;
    // The hash states after the key's inner and outer pad, copied for every card.
    std::unique_ptr<Pads> pads_;
};

} // namespace cardgen
