#pragma once

#include <string>
#include <string_view>

namespace cardgen {

// Card numbers as UTF-8, from GBK bytes. The cards of a batch share everything but
// their running number, so the part before the trailing digits is converted once
// and kept.
class Utf8CardNumbers {
public:
    // The UTF-8 form, valid until the next call; the input itself when it is ASCII.
    // Bytes that are not GBK become U+FFFD.
    [[nodiscard]] std::string_view fromGbk(std::string_view card);
    // Whether the last fromGbk met bytes that are not GBK.
    [[nodiscard]] bool lastWasValid() const noexcept { return valid_; }

private:
    std::string gbkPrefix_;
    std::string utf8Prefix_;
    std::string result_;
    bool valid_ = true;
};

// Whether every byte is below 0x80.
[[nodiscard]] bool isAscii(std::string_view bytes) noexcept;
// Whether the bytes are well-formed UTF-8.
[[nodiscard]] bool isUtf8(std::string_view bytes) noexcept;

} // namespace cardgen
