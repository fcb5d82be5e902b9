/*
 * Checks the progress line's text and when it appears, passing explicit time points so no real
 * clock is read. describe is tested as a function of lines done, total and elapsed time alone.
 * update returns a line starting with a carriage return only when one is due, and nothing
 * otherwise; clear returns the text that blanks what was shown.
 */
#include "cli/ProgressMeter.h"

#include "support/RowName.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace cardgen {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressMeter::Clock;

struct DescribeCase {
    std::string_view name;
    std::int64_t done;
    std::int64_t total;
    Clock::duration elapsed;
    std::string_view text;
};

class ProgressMeterDescribe : public testing::TestWithParam<DescribeCase> {};

TEST_P(ProgressMeterDescribe, SaysDoneTotalRateAndTimeLeft) {
    const DescribeCase& c = GetParam();
    EXPECT_EQ(ProgressMeter::describe(c.done, c.total, c.elapsed), c.text);
}

// Traced: 1,500 lines in 2 s is 750 lines/s, leaving 2,147,482,147 lines, about 2,863,309.5 s,
// shown as 795:21:50. 1,000 lines left at 4,500 lines/s is under a second, so 0:00. With nothing
// done the rate is 0 and no time left is given.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressMeterDescribe,
    testing::Values(
        DescribeCase{"Millions", 25'000'000, 100'000'000, 1s,
                     "25,000,000 of 100,000,000 lines (25%), 25.0 M lines/s, 0:03 left"},
        DescribeCase{"Hundreds", 1'500, 2'147'483'647, 2s,
                     "1,500 of 2,147,483,647 lines (0%), 750 lines/s, 795:21:50 left"},
        DescribeCase{"Thousands", 9'000, 10'000, 2s, "9,000 of 10,000 lines (90%), 4.5 k lines/s, 0:00 left"},
        DescribeCase{"Minutes", 1'000'000, 61'000'000, 1s,
                     "1,000,000 of 61,000,000 lines (1%), 1.0 M lines/s, 1:00 left"},
        DescribeCase{"NothingYet", 0, 10, 1500ms, "0 of 10 lines (0%), 0 lines/s, time left unknown"}),
    RowName());

TEST(ProgressMeter, AppearsAfterASecondThenAFewTimesASecond) {
    const Clock::time_point start{};
    ProgressMeter meter(1000, start);

    EXPECT_EQ(meter.update(10, start + 999ms), std::nullopt);
    const std::optional<std::string> first = meter.update(100, start + 1s);
    ASSERT_TRUE(first);
    // 100 lines in 1 s is 100 lines/s, so the 900 left take 9 s.
    EXPECT_EQ(*first, "\r100 of 1,000 lines (10%), 100 lines/s, 0:09 left");
    // Only 100 ms after the line shown at 1 s, so nothing is due yet; at 1,250 ms a line is.
    EXPECT_EQ(meter.update(110, start + 1100ms), std::nullopt);
    // A shorter text blanks what is left of the longer one.
    const std::optional<std::string> second = meter.update(5, start + 1250ms);
    ASSERT_TRUE(second);
    // 5 lines in 1.25 s is 4 lines/s; the 995 left take 248.75 s, shown as 4:09.
    const std::string text = "5 of 1,000 lines (0%), 4 lines/s, 4:09 left";
    EXPECT_EQ(*second, "\r" + text + std::string(first->size() - 1 - text.size(), ' '));
    // Clearing writes spaces over the widest line shown, between two carriage returns; a second
    // clear has nothing left to blank.
    std::string blank(first->size() + 1, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    EXPECT_EQ(meter.clear(), blank);
    EXPECT_EQ(meter.clear(), "");
}

TEST(ProgressMeter, NothingToClearWhenNeverShown) {
    ProgressMeter meter(10, Clock::time_point{});
    EXPECT_EQ(meter.update(5, Clock::time_point{} + 500ms), std::nullopt);
    EXPECT_EQ(meter.clear(), "");
}

} // namespace
} // namespace cardgen
