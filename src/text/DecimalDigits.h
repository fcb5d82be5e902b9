#pragma once

#include <span>

namespace cardgen {

// Adds one to the decimal number the digits spell, in place. False when they were
// all nines: they are then all zeros, and the number needs one more digit in front.
inline bool addOneToDigits(std::span<char> digits) noexcept {
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return true;
        }
        *digit = '0';
    }
    return false;
}

} // namespace cardgen
