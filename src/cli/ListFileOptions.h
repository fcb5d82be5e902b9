#pragma once

#include "files/ListLayout.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cardgen {

// How a generating run writes its list, and the hash file beside it.
struct ListFileOptions {
    ListFormat format = ListFormat::Txt;
    // --format pdf: printable card sheets in place of a list.
    bool pdf = false;
    std::optional<ListEncoding> encoding; // the format's default when not given
    std::optional<LineEnd> lineEnd;       // the format's default when not given
    std::optional<std::filesystem::path> hashesPath;
    std::optional<std::filesystem::path> keyPath;

    [[nodiscard]] ListLayout layout() const noexcept;

    // --format, --encoding and --eol by name; each gives what is wrong with the value, or empty.
    [[nodiscard]] std::string setFormat(std::string_view name);
    [[nodiscard]] std::string setEncoding(std::string_view name);
    [[nodiscard]] std::string setLineEnd(std::string_view name);
    // What is wrong with the options taken together, or empty; outputPath is -o's file.
    [[nodiscard]] std::string check(const std::optional<std::filesystem::path>& outputPath) const;
};

} // namespace cardgen
