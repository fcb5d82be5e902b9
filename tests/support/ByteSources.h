#pragma once

#include "platform/SecureBytes.h"

#include <cstddef>
#include <cstdint>

namespace cardgen::testing {

// Bytes 0, 1, 2, … 255, 0, 1, … across fills: passwords that are easy to predict.
inline ByteSource countingBytes() {
    return [next = std::uint8_t{0}](unsigned char* bytes, std::size_t size) mutable {
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = next++;
        }
    };
}

} // namespace cardgen::testing
