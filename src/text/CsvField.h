#pragma once

#include <string>
#include <string_view>

namespace cardgen {

// Whether an RFC 4180 field must be quoted: it holds a comma, a quote, CR or LF.
[[nodiscard]] bool needsCsvQuotes(std::string_view field) noexcept;
// An RFC 4180 field: quoted, with inner quotes doubled, only when it must be.
void appendCsvField(std::string& out, std::string_view field);
// Takes one RFC 4180 field from the front of rest, up to the comma after it; a
// quoted field is decoded into scratch. Sets error when the field is malformed.
[[nodiscard]] std::string_view readCsvField(std::string_view& rest, std::string& scratch, std::string_view& error);

} // namespace cardgen
