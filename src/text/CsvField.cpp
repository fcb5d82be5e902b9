#include "text/CsvField.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace cardgen {

namespace {

// Whether c is a byte a field must be quoted for.
constexpr bool isCsvSpecial(char c) noexcept {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// Whether one of the eight bytes of word is a byte a field must be quoted for: a byte
// equal to c is a zero byte of word ^ (c in every byte), and the test for a zero byte
// below is exact.
bool hasCsvSpecial(std::uint64_t word) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const auto hasZeroByte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    return hasZeroByte(word ^ (kOnes * ',')) || hasZeroByte(word ^ (kOnes * '"')) ||
           hasZeroByte(word ^ (kOnes * '\r')) || hasZeroByte(word ^ (kOnes * '\n'));
}

} // namespace

bool needsCsvQuotes(std::string_view field) noexcept {
    // Eight bytes at a time: every hash line asks it of its card number.
    const char* const data = field.data();
    const std::size_t size = field.size();
    if (size < 8) {
        return std::any_of(field.begin(), field.end(), isCsvSpecial);
    }
    std::uint64_t word = 0;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::memcpy(&word, data + i, sizeof word);
        if (hasCsvSpecial(word)) {
            return true;
        }
    }
    // The last eight bytes, some of them seen already.
    std::memcpy(&word, data + size - 8, sizeof word);
    return hasCsvSpecial(word);
}

void appendCsvField(std::string& out, std::string_view field) {
    if (!needsCsvQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

std::string_view readCsvField(std::string_view& rest, std::string& scratch, std::string_view& error) {
    if (rest.empty() || rest.front() != '"') {
        const std::size_t end = rest.find(',');
        std::string_view field = rest.substr(0, end);
        if (field.find('"') != std::string_view::npos) {
            error = "a quote inside an unquoted CSV field";
        }
        rest.remove_prefix(field.size());
        return field;
    }
    scratch.clear();
    std::size_t i = 1;
    for (;;) {
        const std::size_t quote = rest.find('"', i);
        if (quote == std::string_view::npos) {
            error = "a quoted CSV field is not closed on its line";
            return {};
        }
        scratch.append(rest.substr(i, quote - i));
        if (quote + 1 < rest.size() && rest[quote + 1] == '"') {
            scratch += '"';
            i = quote + 2;
            continue;
        }
        rest.remove_prefix(quote + 1);
        if (!rest.empty() && rest.front() != ',') {
            error = "text after the closing quote of a CSV field";
        }
        return scratch;
    }
}

} // namespace cardgen
