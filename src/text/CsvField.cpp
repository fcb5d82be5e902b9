#include "text/CsvField.h"

namespace cardgen {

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

std::string_view readCsvField(std::string_view& rest, std::string& scratch, std::string_view& error) {
    if (rest.empty() || rest.front() != '"') {
        const std::size_t end = rest.find(',');
        std::string_view field = rest.substr(0, end);
        if (field.find('"') != std::string_view::npos) {
            error = "a quote inside an unquoted CSV field";
        }
        rest.remove_prefix(field.size());
        return field;
    }
    scratch.clear();
    std::size_t i = 1;
    for (;;) {
        const std::size_t quote = rest.find('"', i);
        if (quote == std::string_view::npos) {
            error = "a quoted CSV field is not closed on its line";
            return {};
        }
        scratch.append(rest.substr(i, quote - i));
        if (quote + 1 < rest.size() && rest[quote + 1] == '"') {
            scratch += '"';
            i = quote + 2;
            continue;
        }
        rest.remove_prefix(quote + 1);
        if (!rest.empty() && rest.front() != ',') {
            error = "text after the closing quote of a CSV field";
        }
        return scratch;
    }
}

} // namespace cardgen
