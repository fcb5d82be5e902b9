#pragma once

#include <string>
#include <string_view>

namespace cardgen {

// Bytes as they may be shown on a terminal: control characters (C0, DEL and C1)
// and bytes that are not UTF-8 become escapes such as \r, \n, \t and \x1B, so an
// echoed argument can neither move the cursor nor forge a line of its own.
[[nodiscard]] std::string printableText(std::string_view bytes);

// 'text' as a message shows a name or an argument: in single quotes, escaped as above.
[[nodiscard]] std::string inQuotes(std::string_view text);

// "0x1B": how a message names one byte.
[[nodiscard]] std::string byteName(unsigned char byte);

} // namespace cardgen
