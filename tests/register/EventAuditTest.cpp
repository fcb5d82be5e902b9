/*
 * Feeds hand-built event chains to EventAudit and checks that each form of tampering is reported
 * at the first event it breaks. chainOf links each event to the hash of the one before it,
 * starting from firstPreviousHash. The audited helper feeds events until add returns false, then
 * calls finish. A KeptEvent stored outside the log is the only thing that reveals a cut or
 * rewritten tail. The cards-field encoding is also checked to round-trip and to reject damaged
 * text.
 */
#include "register/EventAudit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cardgen {
namespace {

using ::testing::HasSubstr;

// A chain of events as the log writes them.
std::vector<BatchEvent> chainOf(int count) {
    std::vector<BatchEvent> events;
    std::string previous = firstPreviousHash();
    for (int seq = 1; seq <= count; ++seq) {
        BatchEvent event;
        event.seq = seq;
        // Gives each event a different time, so changing one field changes that event's hash.
        event.time = "2026-01-31T12:00:0" + std::to_string(seq % 10) + "Z";
        event.user = "clerk";
        event.host = "desk7";
        event.kind = seq == 1 ? "reserve" : "lock";
        event.batch = 1;
        event.cards = {{"\xd6\xd0" "A001", "\xd6\xd0" "A009", BatchState::Locked}};
        event.reason = "carton " + std::to_string(seq) + " stolen";
        event.previousHash = previous;
        event.hash = eventHash(event);
        // Each event's hash becomes the next event's previousHash, which is what links the chain.
        previous = event.hash;
        events.push_back(event);
    }
    return events;
}

struct AuditResult {
    bool clean = false;
    std::optional<std::int64_t> brokenAt;
    std::string problem;
};

// Feeding stops at the first event that add rejects. finish then reports whether the chain and any
// kept event still hold.
AuditResult audited(const std::vector<BatchEvent>& events, std::optional<KeptEvent> kept = std::nullopt) {
    EventAudit audit(std::move(kept));
    for (const BatchEvent& event : events) {
        if (!audit.add(event)) {
            break;
        }
    }
    const bool clean = audit.finish();
    return {clean, audit.brokenAt(), audit.problem()};
}

TEST(EventAuditTest, AnUntouchedChainHoldsAndEndsAtItsLastEvent) {
    const std::vector<BatchEvent> events = chainOf(5);
    // The kept event sits in the middle of the chain, so it must match as it passes while the
    // audit still runs to event 5.
    EventAudit audit(KeptEvent{3, events[2].hash});
    for (const BatchEvent& event : events) {
        ASSERT_TRUE(audit.add(event));
    }
    EXPECT_TRUE(audit.finish());
    EXPECT_EQ(audit.count(), 5);
    EXPECT_EQ(audit.lastSeq(), 5);
    EXPECT_EQ(audit.lastHash(), events[4].hash);
    EXPECT_TRUE(audited({}).clean); // an empty log is a whole chain
}

struct TamperCase {
    std::string_view name;
    std::function<void(std::vector<BatchEvent>&)> tamper;
    std::int64_t brokenAt;
    std::string_view problem;
};

// Each way to change history is named at the first event it breaks.
const TamperCase kTamperCases[] = {
    {"reason_changed", [](auto& e) { e[2].reason = "nothing happened"; }, 3, "event 3 does not match its hash"},
    {"cards_widened", [](auto& e) { e[2].cards[0].last = "\xd6\xd0" "A099"; }, 3, "event 3 does not match its hash"},
    {"time_changed", [](auto& e) { e[3].time = "2020-01-01T00:00:00Z"; }, 4, "event 4 does not match"},
    {"event_left_out", [](auto& e) { e.erase(e.begin() + 1); }, 3, "event 3 follows event 1: the events between"},
    {"event_rewritten_with_its_hash",
     [](auto& e) {
         e[1].reason = "forged";
         // Rehashing the edited event 2 makes it match its own hash, but event 3 still carries the
         // old hash of event 2, so the break shows at event 3.
         e[1].hash = eventHash(e[1]);
     },
     3, "event 3 does not follow the event before it"},
    {"first_event_left_out", [](auto& e) { e.erase(e.begin()); }, 2, "event 2 follows event 0"},
};

class EventTamperTest : public ::testing::TestWithParam<TamperCase> {};

TEST_P(EventTamperTest, FirstBrokenEventNamed) {
    std::vector<BatchEvent> events = chainOf(5);
    GetParam().tamper(events);
    const AuditResult result = audited(events);
    EXPECT_FALSE(result.clean);
    EXPECT_EQ(result.brokenAt, GetParam().brokenAt);
    EXPECT_THAT(result.problem, HasSubstr(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(Table, EventTamperTest, ::testing::ValuesIn(kTamperCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A tail cut off, or cut off and written anew with a whole chain of its own, is found
// only by the event kept elsewhere.
TEST(EventAuditTest, KeptEventFindsACutOrRewrittenTail) {
    const std::vector<BatchEvent> events = chainOf(6);
    const KeptEvent kept{5, events[4].hash};
    // The first three events form a whole chain on their own. Only the kept event 5 shows that the
    // tail is gone.
    std::vector<BatchEvent> cut(events.begin(), events.begin() + 3);
    EXPECT_TRUE(audited(cut).clean);
    const AuditResult cutResult = audited(cut, kept);
    EXPECT_FALSE(cutResult.clean);
    EXPECT_THAT(cutResult.problem, HasSubstr("the log ends at event 3 and no longer holds the kept event 5"));

    std::vector<BatchEvent> rewritten = chainOf(6);
    // Events 4 to 6 are rewritten and relinked, so the chain checks out. Event 5's hash now
    // differs from the kept one, so the audit breaks there.
    for (std::size_t i = 3; i < rewritten.size(); ++i) {
        rewritten[i].reason = "rewritten";
        rewritten[i].previousHash = rewritten[i - 1].hash;
        rewritten[i].hash = eventHash(rewritten[i]);
    }
    EXPECT_TRUE(audited(rewritten).clean);
    const AuditResult rewrittenResult = audited(rewritten, kept);
    EXPECT_EQ(rewrittenResult.brokenAt, 5);
    EXPECT_THAT(rewrittenResult.problem, HasSubstr("event 5 is not the event that was kept"));
}

TEST(BatchEventTest, CardsFieldReadsBackAndRefusesDamage) {
    const std::vector<EventCards> cards = {{"\xd6\xd0" "A001", "\xd6\xd0" "A009", BatchState::Active},
                                           {"B01", "B01", BatchState::Void}};
    // Encoding then decoding gives back the same runs, and an empty field decodes to no runs.
    EXPECT_EQ(decodeEventCards(encodeEventCards(cards)), cards);
    EXPECT_EQ(decodeEventCards(""), std::vector<EventCards>{});
    // Each damaged field is refused as a whole with nullopt rather than read in part.
    for (const std::string_view damaged : {"A\x1f" "B\x1f" "active", "A\x1f" "B\x1e", "A\x1f" "B\x1f" "gone\x1e"}) {
        EXPECT_EQ(decodeEventCards(damaged), std::nullopt) << damaged;
    }
}

} // namespace
} // namespace cardgen
