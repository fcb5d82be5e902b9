#pragma once

#include "files/CardHasher.h"
#include "engine/CardRecord.h"
#include "files/ByteRoom.h"
#include "files/Utf8CardNumbers.h"

#include <span>
#include <string>
#include <string_view>

namespace cardgen {

// The lines of a hash file: a line naming the list it belongs to, a header row,
// then for each card its number, a comma and the lowercase hex of its HMAC-SHA256;
// UTF-8, LF.
class HashFileLines {
public:
    // "list_sha256," and the lowercase hex of the SHA-256 of the list's bytes.
    static constexpr std::string_view kListLinePrefix = "list_sha256,";
    static constexpr std::size_t kListLineBytes = kListLinePrefix.size() + 64 + 1;
    static constexpr std::string_view kHeader = "card_number,hmac_sha256\n";

    // The first line, naming the list whose SHA-256 is sha256Hex.
    [[nodiscard]] static std::string listLine(std::string_view sha256Hex);

    explicit HashFileLines(const HashKey& key) : hasher_(key) {}

    // Appends one line per record. Card numbers come in GBK, as the batch makes them;
    // the hash covers their UTF-8 bytes, as the line shows them.
    void append(ByteRoom& out, std::span<const CardRecord> records);

private:
    CardHasher hasher_;
    Utf8CardNumbers utf8_;
};

// The line of one card, its number already UTF-8.
void appendHashLine(std::string& out, std::string_view utf8CardNumber, const CardHasher::Mac& mac);

} // namespace cardgen
