/*
 * Turns card records into hash-list text, one line per card: the card number converted from GBK to
 * UTF-8 as a CSV field, a comma, then the lowercase hex of the hasher's MAC over that number and
 * the record's password, and a newline.
 */
#include "export/HashFileLines.h"

#include "export/ListRecordWriter.h"

#include <array>
#include <cstring>

namespace cardgen {

void HashFileLines::append(std::string& out, std::span<const CardRecord> records) {
    for (const CardRecord& record : records) {
        const std::string_view card = utf8_.fromGbk(record.cardNumber);
        appendHashLine(out, card, hasher_.mac(card, record.password));
    }
}

void appendHex(std::string& out, const CardHasher::Mac& mac) {
    // Two digits a byte from one table: this runs for every card of a run.
    static constexpr auto kPairs = [] {
        constexpr std::string_view kDigits = "0123456789abcdef";
        std::array<char, 512> pairs{};
        for (std::size_t byte = 0; byte < 256; ++byte) {
            pairs[2 * byte] = kDigits[byte >> 4];
            pairs[2 * byte + 1] = kDigits[byte & 0xF];
        }
        return pairs;
    }();
    // Grows the string once, then copies two digits per byte: byte 0xA7 (167) takes pairs[334] and
    // pairs[335], which are 'a' and '7'.
    const std::size_t at = out.size();
    out.resize(at + 2 * mac.size());
    char* text = out.data() + at;
    for (const unsigned char byte : mac) {
        std::memcpy(text, &kPairs[2 * byte], 2);
        text += 2;
    }
}

void appendHashLine(std::string& out, std::string_view utf8CardNumber, const CardHasher::Mac& mac) {
    appendCsvField(out, utf8CardNumber);
    out += ',';
    appendHex(out, mac);
    out += '\n';
}

} // namespace cardgen
