#pragma once

#include "files/CardHasher.h"
#include "engine/CardRecord.h"
#include "files/Utf8CardNumbers.h"

#include <span>
#include <string>
#include <string_view>

namespace cardgen {

// The lines of a hash file: a header row, then for each card its number, a comma
// and the lowercase hex of its HMAC-SHA256; UTF-8, LF.
class HashFileLines {
public:
    static constexpr std::string_view kHeader = "card_number,hmac_sha256\n";

    explicit HashFileLines(const HashKey& key) : hasher_(key) {}

    // Appends one line per record. Card numbers come in GBK, as the batch makes them;
    // the hash covers their UTF-8 bytes, as the line shows them.
    void append(std::string& out, std::span<const CardRecord> records);

private:
    CardHasher hasher_;
    Utf8CardNumbers utf8_;
};

// The line of one card, its number already UTF-8.
void appendHashLine(std::string& out, std::string_view utf8CardNumber, const CardHasher::Mac& mac);

} // namespace cardgen
