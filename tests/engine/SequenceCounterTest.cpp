/*
 * Checks that SequenceCounter, stepping a running-number text forward one line at a time, gives
 * for every line exactly the bytes that formatSequence computes from the text and the line number
 * directly. Each row names a starting text, the first line to compare and how many lines to
 * compare. The counter is built from the text and advanced unchecked up to the first line. From
 * there it is compared and advanced line by line, and line() must report the line it is on.
 */
#include "engine/SequenceCounter.h"

#include "engine/CardNumber.h"
#include "support/RowName.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace cardgen {
namespace {

struct CountingCase {
    std::string_view name;
    std::string sequenceText;
    std::int32_t firstLine; // counting starts at line 1; lines before this are only stepped over
    std::int32_t lines;     // compared from firstLine on
};

class SequenceCounterTest : public testing::TestWithParam<CountingCase> {};

// Every line's part must be formatSequence's, byte for byte, across width changes,
// signs and texts that are no plain numbers.
TEST_P(SequenceCounterTest, EqualsFormatSequenceLineByLine) {
    const CountingCase& c = GetParam();
    const TextValue text(c.sequenceText);
    SequenceCounter counter(text);
    // Rows that start far into the count skip checking the earlier lines, but the counter still
    // steps through every one of them.
    for (std::int32_t line = 1; line < c.firstLine; ++line) {
        counter.advance();
    }
    for (std::int32_t line = c.firstLine; line < c.firstLine + c.lines; ++line) {
        ASSERT_EQ(counter.line(), line);
        // ASSERT stops the row at its first wrong line, and the message names that line.
        ASSERT_EQ(counter.current(), formatSequence(text, line).bytes()) << "line " << line;
        counter.advance();
    }
}

// 41 characters, forty zeros then a 7: wider than any 32-bit number can be written.
const std::string kLongZeros = std::string(40, '0') + "7";

// Each row's name states the edge its start text probes; at every such edge the counter must match
// formatSequence, whatever that gives.
INSTANTIATE_TEST_SUITE_P(Table, SequenceCounterTest,
                         testing::Values(CountingCase{"Default", "00001", 1, 2000},
                                         CountingCase{"WidthGrowsAt100000", "00001", 99990, 20},
                                         CountingCase{"CarryThroughAllNines", "99999", 1, 3},
                                         CountingCase{"NoNumber", "abc", 1, 1100},
                                         CountingCase{"EmptyText", "", 1, 120},
                                         CountingCase{"Fraction", "12.7", 1, 10000},
                                         CountingCase{"NegativeStartCrossesZero", "-0005", 1, 20},
                                         CountingCase{"WidestNegative", "-2147483648", 1, 3},
                                         CountingCase{"WrapsToMinusOne", "4294967295", 1, 3},
                                         CountingCase{"PastTheLargestInt", "2147483647", 1, 3},
                                         CountingCase{"ZeroStart", "00000", 1, 3},
                                         CountingCase{"GbkText", "\xc1\xe3", 1, 120},
                                         CountingCase{"WiderThanAnyNumber", kLongZeros, 1, 50},
                                         CountingCase{"SignedAndSpaced", " +0042", 1, 3}),
                         RowName());

} // namespace
} // namespace cardgen
