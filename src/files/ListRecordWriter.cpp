/*
 * Renders card records as txt, csv or jsonl lines, converting card numbers from GBK to UTF-8
 * through utf8_ when the layout's encoding is Utf8. Every record ends with the layout's line end,
 * and only csv has a header row.
 */
#include "files/ListRecordWriter.h"

#include "files/TxtLines.h"
#include "text/CsvField.h"
#include "text/JsonString.h"

#include <cstring>

namespace cardgen {

std::string ListRecordWriter::header() const {
    if (layout_.format != ListFormat::Csv) {
        return {};
    }
    // The header's column names are the same as the jsonl keys.
    std::string text = "card_number,password";
    text += bytesOf(layout_.lineEnd);
    return text;
}

void ListRecordWriter::append(std::string& out, const CardRecord& record) {
    // GBK card numbers pass through unchanged unless the layout asks for UTF-8.
    const std::string_view card =
        layout_.encoding == ListEncoding::Utf8 ? utf8_.fromGbk(record.cardNumber) : record.cardNumber;
    switch (layout_.format) {
    case ListFormat::Txt:
        // appendTxtLine is given the password's length and the line end, and returns where the
        // password bytes go. It writes the line end itself, hence return instead of break.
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

} // namespace cardgen
