#include "files/HashFileLines.h"

#include "text/CsvField.h"
#include "text/Hex.h"
#include "text/ShortCopy.h"

#include <cstring>

namespace cardgen {

std::string HashFileLines::listLine(std::string_view sha256Hex) {
    std::string line(kListLinePrefix);
    line += sha256Hex;
    line += '\n';
    return line;
}

namespace {

constexpr std::size_t kHexBytes = 2 * std::tuple_size_v<CardHasher::Mac>;

// The longest line of a card number of gbkBytes: each GBK byte at most three bytes of
// UTF-8, each of those doubled when it is a quote, the two quotes, the comma, the hex
// and the line end.
constexpr std::size_t maxLineBytes(std::size_t gbkBytes) noexcept {
    return 2 * 3 * gbkBytes + 2 + 1 + kHexBytes + 1;
}

// Writes the line of a card, its number already UTF-8, with room left for the hex of
// its MAC; gives where the hex goes and moves at past the line.
char* startHashLine(char*& at, std::string_view utf8CardNumber) {
    if (needsCsvQuotes(utf8CardNumber)) {
        *at++ = '"';
        for (const char c : utf8CardNumber) {
            if (c == '"') {
                *at++ = '"';
            }
            *at++ = c;
        }
        *at++ = '"';
    } else {
        copyShort(at, utf8CardNumber.data(), utf8CardNumber.size());
        at += utf8CardNumber.size();
    }
    *at = ',';
    char* const hex = at + 1;
    hex[kHexBytes] = '\n';
    at = hex + kHexBytes + 1;
    return hex;
}

} // namespace

void HashFileLines::append(ByteRoom& out, std::span<const CardRecord> records) {
    // The lines are laid out first, in room taken once for the block; the MACs of a
    // few cards are then made at once and their hex written into the room left for it.
    std::size_t room = 0;
    for (const CardRecord& record : records) {
        room += maxLineBytes(record.cardNumber.size());
    }
    char* at = out.room(room);
    constexpr std::size_t kInFlight = 8;
    CardHasher::Block blocks[kInFlight];
    char* hexAt[kInFlight];
    std::size_t waiting = 0;
    const auto fillIn = [&] {
        CardHasher::Mac macs[kInFlight];
        hasher_.macs({blocks, waiting}, macs);
        for (std::size_t i = 0; i < waiting; ++i) {
            writeHex(hexAt[i], macs[i]);
        }
        waiting = 0;
    };
    for (const CardRecord& record : records) {
        const std::string_view card = utf8_.fromGbk(record.cardNumber);
        char* const hex = startHashLine(at, card);
        if (!CardHasher::oneBlock(card, record.password, blocks[waiting])) {
            writeHex(hex, hasher_.mac(card, record.password));
            continue;
        }
        hexAt[waiting] = hex;
        if (++waiting == kInFlight) {
            fillIn();
        }
    }
    fillIn();
    out.keepUpTo(at);
}

void appendHashLine(std::string& out, std::string_view utf8CardNumber, const CardHasher::Mac& mac) {
    const std::size_t start = out.size();
    out.resize(start + maxLineBytes(utf8CardNumber.size()));
    char* at = out.data() + start;
    writeHex(startHashLine(at, utf8CardNumber), mac);
    out.resize(static_cast<std::size_t>(at - out.data()));
}

} // namespace cardgen
