#pragma once

#include "engine/CardRecord.h"
#include "files/ListLayout.h"
#include "files/Utf8CardNumbers.h"

#include <span>
#include <string>
#include <string_view>

namespace cardgen {

// Writes the records of a list in one layout. Card numbers come in as the batch
// makes them, in GBK; passwords are ASCII.
class ListRecordWriter {
public:
    explicit ListRecordWriter(ListLayout layout) noexcept : layout_(layout) {}

    // What the file starts with: the header row for csv, nothing otherwise.
    [[nodiscard]] std::string header() const;
    void append(std::string& out, const CardRecord& record);
    void append(std::string& out, std::span<const CardRecord> records);

    [[nodiscard]] const ListLayout& layout() const noexcept { return layout_; }

private:
    ListLayout layout_;
    Utf8CardNumbers utf8_;
};

// Whether an RFC 4180 field must be quoted: it holds a comma, a quote, CR or LF.
[[nodiscard]] bool needsCsvQuotes(std::string_view field) noexcept;
// An RFC 4180 field: quoted, with inner quotes doubled, only when it must be.
void appendCsvField(std::string& out, std::string_view field);
// A JSON string with its quotes; the bytes must be UTF-8.
void appendJsonString(std::string& out, std::string_view utf8);

} // namespace cardgen
