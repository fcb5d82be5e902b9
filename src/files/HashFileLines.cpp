#include "files/HashFileLines.h"

#include "text/CsvField.h"
#include "text/Hex.h"

#include <cstring>

namespace cardgen {

void HashFileLines::append(std::string& out, std::span<const CardRecord> records) {
    for (const CardRecord& record : records) {
        const std::string_view card = utf8_.fromGbk(record.cardNumber);
        appendHashLine(out, card, hasher_.mac(card, record.password));
    }
}

namespace {

// Card numbers that need no CSV quotes and fit here make their line in one piece.
constexpr std::size_t kShortCard = 128;

} // namespace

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
