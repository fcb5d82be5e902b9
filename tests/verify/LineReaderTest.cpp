/*
 * Tests LineReader, which reads a file descriptor and returns one line per call to next. Each line
 * has its text without the line end, the kind of end, a number counting from 1, and a cut flag for
 * lines longer than kMaxLine. The table checks the splitting, and checks that bytesRead and
 * bytesUsed both reach the file's size. Other tests check lines that cross the reader's blocks and
 * stopping once a signal flag is set.
 */
#include "verify/LineReader.h"

#include "../support/RowName.h"
#include "FileWithBytes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cardgen {
namespace {

struct ReadCase {
    std::string_view name;
    std::string bytes;
    std::vector<std::string> lines; // each text, then "|lf", "|crlf", "|none" or "|cut"
};

// Keeps only the first 12 bytes of the text, so a cut line fits in the table; a cut line is always
// described as "|cut", whatever its end.
std::string described(const LineReader::Line& line) {
    const char* end = line.cut                        ? "|cut"
                      : line.end == LineEndKind::Lf   ? "|lf"
                      : line.end == LineEndKind::CrLf ? "|crlf"
                                                      : "|none";
    return std::string(line.text.substr(0, 12)) + end;
}

class LineReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LineReaderTest, SplitsLinesAndTellsTheirEnds) {
    const ReadCase& c = GetParam();
    testing::FileWithBytes file(c.bytes);
    LineReader reader(file.fd());
    std::vector<std::string> lines;
    LineReader::Line line;
    while (reader.next(line)) {
        lines.push_back(described(line));
        EXPECT_EQ(line.number, lines.size());
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader.error(), 0);
    EXPECT_EQ(reader.bytesRead(), c.bytes.size());
    EXPECT_EQ(reader.bytesUsed(), c.bytes.size());
}

// Ten bytes over kMaxLine, so this line is always cut.
const std::string kLong(LineReader::kMaxLine + 10, 'x');
// Lines that straddle the 1 MiB blocks the reader fetches.
const std::string kManyLines = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "56M5FA1B2C" + std::to_string(100000 + i) + "  12345678\r\n";
    }
    return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, LineReaderTest,
    ::testing::Values(ReadCase{"Empty", "", {}},
                      ReadCase{"LineEnds", "a\r\nb\nc", {"a|crlf", "b|lf", "c|none"}},
                      ReadCase{"EmptyLines", "\n\r\n", {"|lf", "|crlf"}},
                      ReadCase{"LoneCrStaysInTheText", "a\rb\n", {"a\rb|lf"}},
                      ReadCase{"CutLongLineThenGoOn", kLong + "\nnext\n", {"xxxxxxxxxxxx|cut", "next|lf"}},
                      ReadCase{"CutLongLineAtTheEnd", kLong, {"xxxxxxxxxxxx|cut"}}),
    RowName());

TEST(LineReaderTest, LinesAcrossBlocksComeWhole) {
    testing::FileWithBytes file(kManyLines);
    LineReader reader(file.fd());
    LineReader::Line line;
    std::uint64_t count = 0;
    while (reader.next(line)) {
        ASSERT_EQ(line.text, "56M5FA1B2C" + std::to_string(100000 + count) + "  12345678");
        ASSERT_EQ(line.end, LineEndKind::CrLf);
        ++count;
        // Every line is 26 bytes of text plus 2 for CRLF, because 100000 to 199999 all have six
        // digits. So after n lines, bytesUsed must be 28 times n.
        ASSERT_EQ(reader.bytesUsed(), count * (line.text.size() + 2));
    }
    EXPECT_EQ(count, 100000U);
}

TEST(LineReaderTest, StopsWhenAsked) {
    testing::FileWithBytes file(kManyLines);
    volatile std::sig_atomic_t stop = 0;
    // The reader gets a pointer to the flag and can see it change between calls to next.
    LineReader reader(file.fd(), &stop);
    LineReader::Line line;
    ASSERT_TRUE(reader.next(line));
    stop = SIGINT;
    std::uint64_t more = 0;
    while (reader.next(line)) {
        ++more;
    }
    EXPECT_TRUE(reader.stopped());
    // Requires only that reading ends before every remaining line is read, not at an exact line.
    EXPECT_LT(more, 100000U);
}

} // namespace
} // namespace cardgen
