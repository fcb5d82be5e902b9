#include "files/HashFileLines.h"

#include "files/ListRecordWriter.h"

#include <array>
#include <cstring>

namespace cardgen {

void HashFileLines::append(std::string& out, std::span<const CardRecord> records) {
    for (const CardRecord& record : records) {
        const std::string_view card = utf8_.fromGbk(record.cardNumber);
        appendHashLine(out, card, hasher_.mac(card, record.password));
    }
}

namespace {

// Two digits a byte from one table: this runs for every card of a run.
constexpr auto kHexPairs = [] {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::array<char, 512> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        pairs[2 * byte] = kDigits[byte >> 4];
        pairs[2 * byte + 1] = kDigits[byte & 0xF];
    }
    return pairs;
}();

char* writeHex(char* text, const CardHasher::Mac& mac) noexcept {
    for (const unsigned char byte : mac) {
        std::memcpy(text, &kHexPairs[2 * byte], 2);
        text += 2;
    }
    return text;
}

// Card numbers that need no CSV quotes and fit here make their line in one piece.
constexpr std::size_t kShortCard = 128;

} // namespace

void appendHex(std::string& out, const CardHasher::Mac& mac) {
    char text[2 * std::tuple_size_v<CardHasher::Mac>];
    writeHex(text, mac);
    out.append(text, sizeof text);
}

void appendHashLine(std::string& out, std::string_view utf8CardNumber, const CardHasher::Mac& mac) {
    if (utf8CardNumber.size() <= kShortCard && !needsCsvQuotes(utf8CardNumber)) {
        char line[kShortCard + 2 + 2 * std::tuple_size_v<CardHasher::Mac>];
        std::memcpy(line, utf8CardNumber.data(), utf8CardNumber.size());
        char* end = line + utf8CardNumber.size();
        *end++ = ',';
        end = writeHex(end, mac);
        *end++ = '\n';
        out.append(line, static_cast<std::size_t>(end - line));
        return;
    }
    appendCsvField(out, utf8CardNumber);
    out += ',';
    appendHex(out, mac);
    out += '\n';
}

} // namespace cardgen
