#pragma once

#include <optional>
#include <string_view>

namespace cardgen {

// How a list file writes its records: the window's text lines, CSV with a header
// row, or one JSON object per line.
enum class ListFormat { Txt, Csv, Jsonl };
enum class ListEncoding { Gbk, Utf8 };
enum class LineEnd { CrLf, Lf };

struct ListLayout {
    ListFormat format = ListFormat::Txt;
    ListEncoding encoding = ListEncoding::Gbk;
    LineEnd lineEnd = LineEnd::CrLf;

    // GBK for txt and UTF-8 for the others; CR LF for txt and csv, LF for jsonl.
    [[nodiscard]] static ListLayout defaultsFor(ListFormat format) noexcept;
    // The window's own file: txt, GBK, CR LF.
    [[nodiscard]] bool isWindowLayout() const noexcept {
        return format == ListFormat::Txt && encoding == ListEncoding::Gbk && lineEnd == LineEnd::CrLf;
    }

    friend bool operator==(const ListLayout&, const ListLayout&) = default;
};

[[nodiscard]] std::optional<ListFormat> listFormatNamed(std::string_view name) noexcept;
[[nodiscard]] std::optional<ListEncoding> listEncodingNamed(std::string_view name) noexcept;
[[nodiscard]] std::optional<LineEnd> lineEndNamed(std::string_view name) noexcept;
[[nodiscard]] std::string_view nameOf(ListFormat format) noexcept;
[[nodiscard]] std::string_view nameOf(ListEncoding encoding) noexcept;
[[nodiscard]] std::string_view nameOf(LineEnd lineEnd) noexcept;
[[nodiscard]] std::string_view bytesOf(LineEnd lineEnd) noexcept;

} // namespace cardgen
