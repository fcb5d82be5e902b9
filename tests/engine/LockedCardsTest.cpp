#include "engine/LockedCards.h"

#include <gtest/gtest.h>

namespace cardgen {
namespace {

DigitBlock cards(std::string low, std::string high, std::string stem = "A") {
    return DigitBlock{std::move(stem), std::move(low), std::move(high)};
}

// Lock and unlock tell whether anything changed; the locked blocks stay normalized.
TEST(LockedCardsTest, LockAndUnlockChangeOnlyWhatWasNot) {
    LockedCards locked;
    EXPECT_TRUE(locked.lock(cards("010", "019")));
    EXPECT_FALSE(locked.lock(cards("012", "015")));  // inside a locked block
    EXPECT_TRUE(locked.lock(cards("015", "024")));   // partly locked: the rest is locked
    EXPECT_EQ(locked.blocks(), std::vector<DigitBlock>{cards("010", "024")});
    EXPECT_TRUE(locked.lock(cards("010", "019", "B"))); // another stem is another card
    EXPECT_FALSE(locked.unlock(cards("025", "099")));   // none of them locked
    EXPECT_TRUE(locked.unlock(cards("012", "013")));
    EXPECT_EQ(locked.blocks(), (std::vector<DigitBlock>{cards("010", "011"), cards("014", "024"),
                                                        cards("010", "019", "B")}));
    EXPECT_TRUE(locked.holds(cards("011", "011")));
    EXPECT_FALSE(locked.holds(cards("012", "012")));
    EXPECT_FALSE(locked.holds(cards("0011", "0011"))); // another width
    EXPECT_TRUE(locked.unlock(cards("000", "999")));
    EXPECT_TRUE(locked.unlock(cards("000", "999", "B")));
    EXPECT_TRUE(locked.blocks().empty());
}

// An active batch's cards split at its locks; any other state covers the batch whole.
TEST(LockedCardsTest, CardStatesSplitAnActiveBatchAtItsLocks) {
    const std::vector<DigitBlock> batch = {cards("001", "100"), cards("001", "005", "B")};
    LockedCards locked;
    ASSERT_TRUE(locked.lock(cards("001", "003")));
    ASSERT_TRUE(locked.lock(cards("050", "060")));
    ASSERT_TRUE(locked.lock(cards("100", "100")));
    const std::vector<StatePiece> active = cardStates(batch, BatchState::Active, locked);
    const std::vector<StatePiece> expected = {
        {cards("001", "003"), BatchState::Locked}, {cards("004", "049"), BatchState::Active},
        {cards("050", "060"), BatchState::Locked}, {cards("061", "099"), BatchState::Active},
        {cards("100", "100"), BatchState::Locked}, {cards("001", "005", "B"), BatchState::Active},
    };
    EXPECT_EQ(active, expected);
    const std::vector<StatePiece> whole = {{cards("001", "100"), BatchState::Locked},
                                           {cards("001", "005", "B"), BatchState::Locked}};
    EXPECT_EQ(cardStates(batch, BatchState::Locked, locked), whole);
}

} // namespace
} // namespace cardgen
