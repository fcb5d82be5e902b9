#include "engine/CardRecord.h"

#include <cstring>

namespace cardgen {

bool splitTxtLine(std::string_view line, CardRecord& record) noexcept {
    const std::size_t separator = line.rfind("  ");
    if (separator == std::string_view::npos) {
        return false;
    }
    record.cardNumber = line.substr(0, separator);
    record.password = line.substr(separator + 2);
    return true;
}

void splitTxtLines(std::string_view block, std::vector<CardRecord>& records) {
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        const auto* newline =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* lineEnd = newline != nullptr ? newline : end;
        std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        CardRecord record;
        if (splitTxtLine(line, record)) {
            records.push_back(record);
        }
        p = newline != nullptr ? newline + 1 : end;
    }
}

} // namespace cardgen
