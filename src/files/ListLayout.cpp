/*
 * Maps list formats, encodings and line ends to and from their option names through three small
 * tables, and gives each format's default layout. Lookups are linear scans over tables of two or
 * three entries.
 */
#include "files/ListLayout.h"

#include <array>
#include <utility>

namespace cardgen {

namespace {

// Each value has one name here. nameIn returns the first name matching a value, so a second
// spelling added for a value would parse but never be printed.
constexpr std::array<std::pair<std::string_view, ListFormat>, 3> kFormats{{
    {"txt", ListFormat::Txt},
    {"csv", ListFormat::Csv},
    {"jsonl", ListFormat::Jsonl},
}};
constexpr std::array<std::pair<std::string_view, ListEncoding>, 2> kEncodings{{
    {"gbk", ListEncoding::Gbk},
    {"utf-8", ListEncoding::Utf8},
}};
constexpr std::array<std::pair<std::string_view, LineEnd>, 2> kLineEnds{{
    {"crlf", LineEnd::CrLf},
    {"lf", LineEnd::Lf},
}};

// The match is exact and case-sensitive: "TXT" or "CSV" gives nullopt.
template <typename Value, std::size_t N>
std::optional<Value> named(const std::array<std::pair<std::string_view, Value>, N>& table,
                           std::string_view name) noexcept {
    for (const auto& [text, value] : table) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

// A value missing from the table gives "unknown" instead of failing.
template <typename Value, std::size_t N>
std::string_view nameIn(const std::array<std::pair<std::string_view, Value>, N>& table,
                        Value value) noexcept {
    for (const auto& [text, entry] : table) {
        if (entry == value) {
            return text;
        }
    }
    return "unknown";
}

} // namespace

// Csv gives Utf8 and CrLf, Jsonl gives Utf8 and Lf, and Txt gives Gbk and CrLf, which is the
// window layout.
ListLayout ListLayout::defaultsFor(ListFormat format) noexcept {
    return {format, format == ListFormat::Txt ? ListEncoding::Gbk : ListEncoding::Utf8,
            format == ListFormat::Jsonl ? LineEnd::Lf : LineEnd::CrLf};
}

std::optional<ListFormat> listFormatNamed(std::string_view name) noexcept {
    return named(kFormats, name);
}

std::optional<ListEncoding> listEncodingNamed(std::string_view name) noexcept {
    // "utf8" is how many tools spell it.
    return name == "utf8" ? std::optional(ListEncoding::Utf8) : named(kEncodings, name);
}

std::optional<LineEnd> lineEndNamed(std::string_view name) noexcept {
    return named(kLineEnds, name);
}

std::string_view nameOf(ListFormat format) noexcept {
    return nameIn(kFormats, format);
}

std::string_view nameOf(ListEncoding encoding) noexcept {
    return nameIn(kEncodings, encoding);
}

std::string_view nameOf(LineEnd lineEnd) noexcept {
    return nameIn(kLineEnds, lineEnd);
}

// Any value other than CrLf gives a bare LF.
std::string_view bytesOf(LineEnd lineEnd) noexcept {
    return lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
}

} // namespace cardgen
