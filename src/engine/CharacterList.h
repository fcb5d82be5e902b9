#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace cardgen {

// Up to 256 characters in a fixed array. The class tables are built from these at
// compile time, where not every compiler with its standard library can build a
// std::string.
class CharacterList {
public:
    static constexpr std::size_t kCapacity = 256;

    // Throws std::length_error past kCapacity characters.
    constexpr CharacterList& operator+=(char c) {
        if (size_ == kCapacity) {
            throw std::length_error("CharacterList: more than 256 characters.");
        }
        characters_[size_++] = c;
        return *this;
    }
    [[nodiscard]] constexpr std::string_view view() const noexcept { return {characters_.data(), size_}; }

private:
    std::array<char, kCapacity> characters_{};
    std::size_t size_ = 0;
};

} // namespace cardgen
