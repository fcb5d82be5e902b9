#pragma once

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen::testing {

// The lines of an output, each without its CR LF; a missing CR LF fails the test.
inline std::vector<std::string> splitLines(std::string_view output) {
    std::vector<std::string> lines;
    while (!output.empty()) {
        const std::size_t end = output.find("\r\n");
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "line without CR LF at the end: " << output;
            break;
        }
        lines.emplace_back(output.substr(0, end));
        output.remove_prefix(end + 2);
    }
    return lines;
}

} // namespace cardgen::testing
