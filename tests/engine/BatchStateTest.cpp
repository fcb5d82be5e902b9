/*
 * Tests the batch lifecycle. batchTransition maps a state and an action to a Transition: allowed,
 * refused or no change, with its target state and, when refused, a reason. The table covers all
 * thirty pairs of the six states and five actions, one test per row. Loops check rangeTransition,
 * which rules card locking inside a batch, and the round trip from state to name and back.
 */
#include "engine/BatchState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cardgen {
namespace {

using Kind = Transition::Kind;
using S = BatchState;
using A = BatchAction;

struct TransitionCase {
    S from;
    A action;
    Kind kind;
    S to;
    // Only a substring is matched, so a row pins the key part of the reason and not its whole
    // wording; it is empty unless the kind is Refused.
    std::string_view refusal; // part of the refusal's reason
};

// Every state against every action: issued -> delivered -> active <-> locked, void
// from anywhere; a state reached already is no change.
const TransitionCase kBatchTransitions[] = {
    {S::Pending, A::Deliver, Kind::Refused, S::Pending, "a batch that is pending: its run has not finished"},
    {S::Pending, A::Activate, Kind::Refused, S::Pending, "is pending"},
    {S::Pending, A::Lock, Kind::Refused, S::Pending, "is pending"},
    {S::Pending, A::Unlock, Kind::Refused, S::Pending, "is pending"},
    {S::Pending, A::Void, Kind::Allowed, S::Void, ""},
    {S::Issued, A::Deliver, Kind::Allowed, S::Delivered, ""},
    {S::Issued, A::Activate, Kind::Refused, S::Issued, "cannot activate a batch that is issued: deliver it first"},
    {S::Issued, A::Lock, Kind::Refused, S::Issued, "only an active batch is locked"},
    {S::Issued, A::Unlock, Kind::Refused, S::Issued, "only a locked batch is unlocked"},
    {S::Issued, A::Void, Kind::Allowed, S::Void, ""},
    {S::Delivered, A::Deliver, Kind::NoChange, S::Delivered, ""},
    {S::Delivered, A::Activate, Kind::Allowed, S::Active, ""},
    {S::Delivered, A::Lock, Kind::Refused, S::Delivered, "is delivered"},
    {S::Delivered, A::Unlock, Kind::Refused, S::Delivered, "is delivered"},
    {S::Delivered, A::Void, Kind::Allowed, S::Void, ""},
    {S::Active, A::Deliver, Kind::NoChange, S::Active, ""},
    {S::Active, A::Activate, Kind::NoChange, S::Active, ""},
    {S::Active, A::Lock, Kind::Allowed, S::Locked, ""},
    {S::Active, A::Unlock, Kind::NoChange, S::Active, ""},
    {S::Active, A::Void, Kind::Allowed, S::Void, ""},
    {S::Locked, A::Deliver, Kind::NoChange, S::Locked, ""},
    {S::Locked, A::Activate, Kind::Refused, S::Locked, "cannot activate a batch that is locked: unlock it instead"},
    {S::Locked, A::Lock, Kind::NoChange, S::Locked, ""},
    {S::Locked, A::Unlock, Kind::Allowed, S::Active, ""},
    {S::Locked, A::Void, Kind::Allowed, S::Void, ""},
    {S::Void, A::Deliver, Kind::Refused, S::Void, "cannot deliver a batch that is void: a void batch stays void"},
    {S::Void, A::Activate, Kind::Refused, S::Void, "cannot activate a batch that is void"},
    {S::Void, A::Lock, Kind::Refused, S::Void, "is void"},
    {S::Void, A::Unlock, Kind::Refused, S::Void, "is void"},
    {S::Void, A::Void, Kind::NoChange, S::Void, ""},
};

// Names each instance from the action and the starting state; each pair appears once in the table,
// so every name is unique.
std::string caseName(const ::testing::TestParamInfo<TransitionCase>& info) {
    return std::string(actionName(info.param.action)) + "_" + std::string(stateName(info.param.from));
}

class BatchTransitionTest : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(BatchTransitionTest, AllowedRefusedOrNoChange) {
    const TransitionCase& row = GetParam();
    const Transition transition = batchTransition(row.from, row.action);
    EXPECT_EQ(transition.kind, row.kind);
    // Refused and no-change rows expect the starting state back as the target.
    EXPECT_EQ(transition.to, row.to);
    if (row.kind == Kind::Refused) {
        EXPECT_THAT(transition.why, ::testing::HasSubstr(row.refusal));
    } else {
        // Allowed and no-change transitions must carry no reason at all.
        EXPECT_EQ(transition.why, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BatchTransitionTest, ::testing::ValuesIn(kBatchTransitions), caseName);

// Cards are locked and unlocked only inside an active batch, and only locked or unlocked.
TEST(RangeTransitionTest, OnlyInsideAnActiveBatch) {
    for (const S state : {S::Pending, S::Issued, S::Delivered, S::Active, S::Locked, S::Void}) {
        for (const A action : {A::Deliver, A::Activate, A::Lock, A::Unlock, A::Void}) {
            const Transition transition = rangeTransition(state, action);
            // Only Lock and Unlock on an Active batch may be allowed; every other pair must not
            // be.
            const bool allowed = state == S::Active && (action == A::Lock || action == A::Unlock);
            EXPECT_EQ(transition.allowed(), allowed) << stateName(state) << " " << actionName(action);
            // Refusals of lock and unlock must name the batch's state. Other disallowed actions
            // are checked only for not being allowed, not for their wording.
            if (!allowed && (action == A::Lock || action == A::Unlock)) {
                EXPECT_THAT(transition.why, ::testing::HasSubstr("of a batch that is " + std::string(stateName(state))));
            }
        }
    }
}

TEST(BatchStateTest, NamesReadBack) {
    for (const S state : {S::Pending, S::Issued, S::Delivered, S::Active, S::Locked, S::Void}) {
        EXPECT_EQ(stateNamed(stateName(state)), state);
    }
    // "Active" is no state name, since Active's own name reads back to Active; the empty string is
    // none either.
    EXPECT_EQ(stateNamed("Active"), std::nullopt);
    EXPECT_EQ(stateNamed(""), std::nullopt);
}

} // namespace
} // namespace cardgen
