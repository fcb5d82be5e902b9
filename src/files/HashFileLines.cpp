#include "files/HashFileLines.h"

#include "text/CsvField.h"
#include "text/Hex.h"

#include <cstring>

namespace cardgen {

std::string HashFileLines::listLine(std::string_view sha256Hex) {
    std::string line(kListLinePrefix);
    line += sha256Hex;
    line += '\n';
    return line;
}

namespace {

// Appends the line of a card, its number already UTF-8, with room for the hex of
// its MAC; gives where the hex goes.
std::size_t startHashLine(std::string& out, std::string_view utf8CardNumber) {
    if (needsCsvQuotes(utf8CardNumber)) {
        appendCsvField(out, utf8CardNumber);
    } else {
        out.append(utf8CardNumber);
    }
    const std::size_t hex = out.size() + 1;
    out.resize(hex + 2 * std::tuple_size_v<CardHasher::Mac> + 1);
    out[hex - 1] = ',';
    out.back() = '\n';
    return hex;
}

} // namespace

void HashFileLines::append(std::string& out, std::span<const CardRecord> records) {
    // The lines are laid out first; the MACs of a few cards are then made at once and
    // their hex written into the room left for it, so nothing is allocated per line.
    constexpr std::size_t kInFlight = 8;
    CardHasher::Block blocks[kInFlight];
    std::size_t hexAt[kInFlight];
    std::size_t waiting = 0;
    const auto fillIn = [&] {
        CardHasher::Mac macs[kInFlight];
        hasher_.macs({blocks, waiting}, macs);
        for (std::size_t i = 0; i < waiting; ++i) {
            writeHex(out.data() + hexAt[i], macs[i]);
        }
        waiting = 0;
    };
    for (const CardRecord& record : records) {
        const std::string_view card = utf8_.fromGbk(record.cardNumber);
        const std::size_t hex = startHashLine(out, card);
        if (!CardHasher::oneBlock(card, record.password, blocks[waiting])) {
            writeHex(out.data() + hex, hasher_.mac(card, record.password));
            continue;
        }
        hexAt[waiting] = hex;
        if (++waiting == kInFlight) {
            fillIn();
        }
    }
    fillIn();
}

void appendHashLine(std::string& out, std::string_view utf8CardNumber, const CardHasher::Mac& mac) {
    const std::size_t hex = startHashLine(out, utf8CardNumber);
    writeHex(out.data() + hex, mac);
}

} // namespace cardgen
