/*
 * Checks that printableText leaves valid printable UTF-8 as it is, including four-byte characters.
 * Control characters, C1 controls among them, and the bytes of broken, overlong or surrogate UTF-8
 * become \x escapes with uppercase hex. CR, LF and tab become \r, \n and \t.
 */
#include "text/PrintableText.h"

#include "support/RowName.h"

#include <gtest/gtest.h>
#include <string_view>

namespace cardgen {
namespace {

struct PrintableCase {
    std::string_view name;
    std::string_view bytes;
    std::string_view shown;
};

class PrintableTextTable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTextTable, EscapesWhatATerminalWouldObey) {
    EXPECT_EQ(printableText(GetParam().bytes), GetParam().shown);
}

// Literals are split where a hex escape is followed by a hex digit such as 3 or 2, which would
// otherwise join the escape. The NUL row gives its length because a literal read as a string_view
// stops at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintableTextTable,
    ::testing::Values(PrintableCase{"PlainAsciiUnchanged", "list 2024/A-1.txt", "list 2024/A-1.txt"},
                      PrintableCase{"ChineseUnchanged", "面值", "面值"},
                      PrintableCase{"LineBreaksAndTab", "a\r\nb\tc", "a\\r\\nb\\tc"},
                      PrintableCase{"EscapeAndBell", "\x1b]0;x\x07", "\\x1B]0;x\\x07"},
                      PrintableCase{"NulAndDelete", std::string_view("a\0\x7f", 3), "a\\x00\\x7F"},
                      PrintableCase{"C1ControlInUtf8",
                                    "\xc2\x9b"
                                    "31m",
                                    "\\xC2\\x9B31m"},
                      PrintableCase{"LoneC1Byte",
                                    "\x9b"
                                    "2J",
                                    "\\x9B2J"},
                      PrintableCase{"BrokenUtf8", "\xff\xe9\x9d", "\\xFF\\xE9\\x9D"},
                      PrintableCase{"OverlongSlash", "\xc0\xaf", "\\xC0\\xAF"},
                      PrintableCase{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                      PrintableCase{"FourByteCharacter", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}),
    RowName());

} // namespace
} // namespace cardgen
