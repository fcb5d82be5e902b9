#include "files/ListRecordWriter.h"

#include "files/TxtLines.h"

#include <cstring>

namespace cardgen {

std::string ListRecordWriter::header() const {
    if (layout_.format != ListFormat::Csv) {
        return {};
    }
    std::string text = "card_number,password";
    text += bytesOf(layout_.lineEnd);
    return text;
}

void ListRecordWriter::append(std::string& out, const CardRecord& record) {
    const std::string_view card =
        layout_.encoding == ListEncoding::Utf8 ? utf8_.fromGbk(record.cardNumber) : record.cardNumber;
    switch (layout_.format) {
    case ListFormat::Txt:
        std::memcpy(appendTxtLine(out, card, record.password.size(), layout_.lineEnd), record.password.data(),
                    record.password.size());
        return;
    case ListFormat::Csv:
        appendCsvField(out, card);
        out += ',';
        appendCsvField(out, record.password);
        break;
    case ListFormat::Jsonl:
        out += "{\"card_number\":";
        appendJsonString(out, card);
        out += ",\"password\":";
        appendJsonString(out, record.password);
        out += '}';
        break;
    }
    out += bytesOf(layout_.lineEnd);
}

void ListRecordWriter::append(std::string& out, std::span<const CardRecord> records) {
    for (const CardRecord& record : records) {
        append(out, record);
    }
}

bool needsCsvQuotes(std::string_view field) noexcept {
    // A plain loop: find_first_of calls memchr on the set for every byte.
    bool plain = true;
    for (const char c : field) {
        plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
    }
    return !plain;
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

void appendJsonString(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace cardgen
