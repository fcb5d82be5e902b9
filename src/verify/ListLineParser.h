#pragma once

#include "engine/CardRecord.h"
#include "files/ListLayout.h"

#include <string>
#include <string_view>

namespace cardgen {

// What a list's first line says about the file.
enum class FirstLineKind { TxtRecord, CsvHeader, JsonRecord, HashFileHeader };

[[nodiscard]] FirstLineKind classifyFirstLine(std::string_view line) noexcept;

// Reads the card and password of one line of a list, line end removed. CSV fields
// and JSON strings are decoded; a record may point into the parser's own buffers,
// valid until the next call.
class ListLineParser {
public:
    explicit ListLineParser(ListFormat format) noexcept : format_(format) {}

    // Empty when the line is a record, else what is wrong with it.
    [[nodiscard]] std::string_view parse(std::string_view line, CardRecord& record);

private:
    std::string_view parseCsv(std::string_view line, CardRecord& record);
    std::string_view parseJson(std::string_view line, CardRecord& record);

    ListFormat format_;
    std::string first_;
    std::string second_;
};

} // namespace cardgen
