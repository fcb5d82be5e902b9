/*
 * Checks registerBlocksOf, which turns the digit blocks of a verify report into the blocks the
 * register keeps, over a table of encodings. ASCII and GBK blocks pass through unchanged, and
 * UTF-8 stems come back converted and sorted in GBK order. A stem with no GBK form makes the whole
 * result nullopt.
 */
#include "cli/RegisterMatch.h"

#include "../support/BlockCards.h"
#include "../support/RowName.h"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

struct BlocksCase {
    std::string_view name;
    CardEncoding encoding;
    std::vector<DigitBlock> listBlocks; // as verify reports them: the list's bytes, normalized
    // nullopt means the list cannot be registered, while an empty vector, as in NoCards, means
    // there is nothing to register.
    std::optional<std::vector<DigitBlock>> registerBlocks;
};

class RegisterBlocksTest : public testing::TestWithParam<BlocksCase> {};

// Only UTF-8 stems change on the way to the register: to GBK, and into GBK's order.
TEST_P(RegisterBlocksTest, ListBlocksAsTheRegisterKeepsThem) {
    const BlocksCase& c = GetParam();
    VerifyReport report;
    report.encoding = c.encoding;
    report.blocks = c.listBlocks;
    EXPECT_EQ(registerBlocksOf(report), c.registerBlocks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegisterBlocksTest,
    testing::Values(
        BlocksCase{"AsciiAsItIs", CardEncoding::Ascii, {{"A", "01", "05"}}, {{{"A", "01", "05"}}}},
        BlocksCase{"GbkAsItIs", CardEncoding::Gbk, {{"\xd2\xbb", "1", "2"}}, {{{"\xd2\xbb", "1", "2"}}}},
        BlocksCase{"Utf8StemsToGbkInGbkOrder", CardEncoding::Utf8,
                   {{"\xe4\xb8\x80", "1", "2"}, {"\xe5\x8d\xa1", "1", "2"}},
                   {{{"\xbf\xa8", "1", "2"}, {"\xd2\xbb", "1", "2"}}}},
        BlocksCase{"Utf8NotGbk", CardEncoding::Utf8, {{"\xf0\x9f\x98\x80", "1", "2"}}, std::nullopt},
        BlocksCase{"NoCards", CardEncoding::Utf8, {}, std::vector<DigitBlock>{}}),
    RowName());

} // namespace
} // namespace cardgen
