#pragma once

#include <string>
#include <string_view>

namespace cardgen {

// A JSON string with its quotes; the bytes must be UTF-8.
void appendJsonString(std::string& out, std::string_view utf8);
[[nodiscard]] std::string jsonString(std::string_view utf8);

} // namespace cardgen
