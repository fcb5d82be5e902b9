/*
 * Runs a batch through BatchLife on each register backend and checks the outcomes. Each change is
 * allowed, refused or left as no change, and only allowed changes add an event. Events carry the
 * cards' states as they are after the change, and validity dates decide expiry. The tests also
 * check that the event log resists SQL edits and concurrent writers, that the audit catches
 * tampering, that an older register starts its chain at migration, and that a read-only database
 * can be audited but not changed. Every fixture opens a fresh register, and the issued helper adds
 * the reserve and issue events before any step runs.
 */
#include "RegisterTestSupport.h"
#include "engine/WrittenCard.h"
#include "register/BatchLife.h"
#include "register/PostgresConnection.h"
#include "register/RegisterSchema.h"
#include "register/RegisterError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cardgen {
namespace {

using ::testing::HasSubstr;
using testing::Backend;
using testing::batchOfRun;
using Kind = Transition::Kind;

// One actor for every change made in this process, so events and messages name the same user and
// host.
const Actor kClerk{"clerk", "desk7", "2026-02-01T09:00:00Z"};

class BatchLifeTest : public ::testing::TestWithParam<Backend> {
protected:
    // An issued batch of A1B2C0001..A1B2C0100, or with a check character.
    std::int64_t issued(BatchRegister& reg, const std::string& checkScheme = "") {
        // The run gives cards A1B2C0001 to A1B2C0100. Recording it writes a reserve event and
        // markIssued writes an issue event, so every chain built from this helper starts with
        // those two.
        BatchRecord batch = batchOfRun("A1", "B2C", "0001", 100);
        batch.checkScheme = checkScheme;
        const std::int64_t id = reg.record(batch, OverlapPolicy::Refuse).id;
        reg.markIssued(id, std::nullopt);
        return id;
    }

    // Reads the whole log from sequence 0 and collects only the event kinds. The callback returns
    // true so reading goes on to the end.
    std::vector<std::string> kinds(BatchLife& life) {
        std::vector<std::string> names;
        life.eventsAfter(0, [&](const BatchEvent& event) {
            names.push_back(event.kind);
            return true;
        });
        return names;
    }

    // Built from the test parameter, so each test body runs once on SQLite and once on Postgres.
    const testing::FreshRegister fresh_{GetParam()};
};

struct Step {
    BatchAction action;
    std::optional<CardSpan> cards;
    Kind kind;
    // Compared with HasSubstr, so an empty message matches any text.
    std::string_view message; // part of a refusal's or no change's message
};

// A batch taken through its life on the register: each step allowed, refused or
// no change as the states say, an event for each change and none for the others.
TEST_P(BatchLifeTest, TransitionsThroughTheRegister) {
    const auto reg = fresh_.open();
    BatchLife life(*reg);
    const std::int64_t id = issued(*reg);
    const CardSpan carton{"A1B2C0010", "A1B2C0019"};
    // Walks the state machine: issued, then delivered, active, carton locked, batch locked,
    // unlocked and void. Repeating an action that is already in effect gives NoChange, while
    // acting from the wrong state or with a bad span (past card 100, reversed, or mixing batches)
    // gives Refused. Unlocking one card of a locked batch is refused, but it is allowed once the
    // batch is unlocked.
    const Step steps[] = {
        {BatchAction::Activate, {}, Kind::Refused, "batch 1: cannot activate a batch that is issued: deliver it first"},
        {BatchAction::Lock, carton, Kind::Refused, "cannot lock cards of a batch that is issued"},
        {BatchAction::Deliver, {}, Kind::Allowed, ""},
        {BatchAction::Deliver, {}, Kind::NoChange, "batch 1 is delivered already; nothing changed"},
        {BatchAction::Activate, {}, Kind::Allowed, ""},
        {BatchAction::Activate, {}, Kind::NoChange, "batch 1 is active already"},
        {BatchAction::Lock, carton, Kind::Allowed, ""},
        {BatchAction::Lock, CardSpan{"A1B2C0012", "A1B2C0015"}, Kind::NoChange, "the cards are locked already"},
        {BatchAction::Unlock, CardSpan{"A1B2C0050", "A1B2C0060"}, Kind::NoChange, "the cards are active already"},
        {BatchAction::Lock, CardSpan{"A1B2C0090", "A1B2C0101"}, Kind::Refused, "the cards are not all in batch 1"},
        {BatchAction::Lock, CardSpan{"A1B2C0019", "A1B2C0010"}, Kind::Refused, "the first card number must come before"},
        {BatchAction::Lock, CardSpan{"A1B2C0010", "X0019"}, Kind::Refused, "both of the same batch"},
        {BatchAction::Lock, {}, Kind::Allowed, ""},
        {BatchAction::Unlock, CardSpan{"A1B2C0010", "A1B2C0010"}, Kind::Refused, "cards of a batch that is locked"},
        {BatchAction::Unlock, {}, Kind::Allowed, ""},
        {BatchAction::Unlock, CardSpan{"A1B2C0015", "A1B2C0015"}, Kind::Allowed, ""},
        {BatchAction::Void, {}, Kind::Allowed, ""},
        {BatchAction::Activate, {}, Kind::Refused, "cannot activate a batch that is void"},
        {BatchAction::Void, {}, Kind::NoChange, "batch 1 is void already"},
    };
    for (const Step& step : steps) {
        // Labels each failure with the action and the span's first card, since the same action
        // appears in several steps.
        const std::string name = std::string(actionName(step.action)) + (step.cards ? " " + step.cards->first : "");
        const std::optional<LifeChange> change = life.change(id, step.action, step.cards, "reason", kClerk);
        ASSERT_TRUE(change) << name;
        EXPECT_EQ(change->kind, step.kind) << name << ": " << change->message;
        EXPECT_THAT(change->message, HasSubstr(step.message)) << name;
        // Only an Allowed step may produce an event, which is what keeps the log free of refusals
        // and no-change attempts.
        EXPECT_EQ(change->event.has_value(), step.kind == Kind::Allowed) << name;
    }
    // Nine events: reserve and issue from the helper, then one for each of the seven Allowed steps
    // in order.
    EXPECT_EQ(kinds(life), (std::vector<std::string>{"reserve", "issue", "deliver", "activate", "lock", "lock",
                                                     "unlock", "unlock", "void"}));
    EXPECT_EQ(reg->find(id)->state, BatchState::Void);
    // An unknown batch gives no result at all rather than a refusal.
    EXPECT_EQ(life.change(99, BatchAction::Deliver, {}, "", kClerk), std::nullopt);
    // An audit with no kept event still checks every hash link from the first event to the last.
    EXPECT_TRUE(life.audit(std::nullopt).finish());
}

// Unlocking the batch writes its cards as they now are: the carton still locked.
// Card numbers go as the lines write them, check character included.
TEST_P(BatchLifeTest, EventsCarryTheCardsAsTheyNowAre) {
    const auto reg = fresh_.open();
    BatchLife life(*reg);
    // The batch uses the iso7064 scheme, so each card number must be written with its check
    // character appended.
    const std::int64_t id = issued(*reg, "iso7064");
    const auto written = [](const std::string& card) { return cardAsWritten(card, "iso7064"); };
    ASSERT_TRUE(life.change(id, BatchAction::Deliver, {}, "", kClerk));
    ASSERT_TRUE(life.change(id, BatchAction::Activate, {}, "", kClerk));
    std::string wrong = written("A1B2C0010");
    // Swapping the last character between '0' and '1' always changes it, so this number's check
    // character cannot match.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    const auto wrongCheck = life.change(id, BatchAction::Lock, CardSpan{wrong, written("A1B2C0019")}, "", kClerk);
    EXPECT_THAT(wrongCheck->message, HasSubstr("ends in its iso7064 check character, and this one does not match"));
    // The bare number without its check character is refused in a checked batch.
    const auto plain = life.change(id, BatchAction::Lock, CardSpan{"A1B2C0010", "A1B2C0019"}, "", kClerk);
    EXPECT_EQ(plain->kind, Kind::Refused);
    const auto locked =
        life.change(id, BatchAction::Lock, CardSpan{written("A1B2C0010"), written("A1B2C0019")}, "stolen", kClerk);
    ASSERT_EQ(locked->kind, Kind::Allowed) << locked->message;
    EXPECT_EQ(locked->event->cards,
              (std::vector<EventCards>{{written("A1B2C0010"), written("A1B2C0019"), BatchState::Locked}}));
    (void)life.change(id, BatchAction::Lock, {}, "audit", kClerk);
    const auto unlocked = life.change(id, BatchAction::Unlock, {}, "audit done", kClerk);
    // Unlocking the whole batch reactivates only the cards that were not locked on their own. The
    // event therefore splits into three runs: cards 1 to 9 active, the carton still locked, and
    // cards 20 to 100 active.
    EXPECT_EQ(unlocked->event->cards,
              (std::vector<EventCards>{{written("A1B2C0001"), written("A1B2C0009"), BatchState::Active},
                                       {written("A1B2C0010"), written("A1B2C0019"), BatchState::Locked},
                                       {written("A1B2C0020"), written("A1B2C0100"), BatchState::Active}}));
    EXPECT_EQ(unlocked->event->reason, "audit done");
    EXPECT_EQ(unlocked->event->user, "clerk");

    const std::optional<CardStatus> inCarton = life.cardStatus(written("A1B2C0015"), "2026-02-01");
    ASSERT_TRUE(inCarton);
    EXPECT_EQ(inCarton->batch.id, id);
    EXPECT_EQ(inCarton->state, BatchState::Locked);
    // The batch-wide unlock is newer than the carton's lock event and lists the carton's run, so
    // it is the event that sets this card.
    EXPECT_EQ(inCarton->setBy->kind, "unlock"); // the newest event that names the card
    EXPECT_EQ(life.cardStatus(written("A1B2C0020"), "2026-02-01")->state, BatchState::Active);
    // A number with the wrong check character matches no card, so there is no status for it.
    EXPECT_EQ(life.cardStatus(wrong, "2026-02-01"), std::nullopt);
    EXPECT_EQ(life.cardStatus(written("A1B2C0101"), "2026-02-01"), std::nullopt); // past the batch
}

// A card is not yet expired on its validUntil day and is expired from the next day. Setting the
// same date again is NoChange, while moving it becomes a valid-until event that both cardStatus
// and the batch list follow.
TEST_P(BatchLifeTest, ValidityIsAnEventAndDecidesExpiry) {
    const auto reg = fresh_.open();
    BatchLife life(*reg);
    BatchRecord batch = batchOfRun("V", "", "01", 10);
    batch.validUntil = "2026-06-30";
    const std::int64_t id = reg->record(batch, OverlapPolicy::Refuse).id;
    EXPECT_EQ(reg->find(id)->validUntil, "2026-06-30");
    EXPECT_FALSE(life.cardStatus("V05", "2026-06-30")->expired);
    EXPECT_TRUE(life.cardStatus("V05", "2026-07-01")->expired);
    EXPECT_EQ(life.setValidUntil(id, "2026-06-30", "", kClerk)->kind, Kind::NoChange);
    const auto moved = life.setValidUntil(id, "2025-01-01", "recalled", kClerk);
    EXPECT_EQ(moved->kind, Kind::Allowed);
    EXPECT_EQ(moved->event->kind, "valid-until");
    EXPECT_EQ(moved->event->validUntil, "2025-01-01");
    EXPECT_TRUE(life.cardStatus("V05", "2026-02-01")->expired);
    EXPECT_EQ(reg->list().at(0).validUntil, "2025-01-01");
}

// The log takes no UPDATE, DELETE (or TRUNCATE) from anyone who reaches the database.
TEST_P(BatchLifeTest, EventsCannotBeChangedOrDeletedBySql) {
    {
        const auto reg = fresh_.open();
        (void)issued(*reg);
    }
    // A raw connection skips BatchLife and BatchRegister, so only the database's own triggers
    // stand between these statements and the log.
    const std::unique_ptr<SqlConnection> sql = connectRegister(fresh_.location());
    std::vector<std::string> statements = {"UPDATE batch_event SET reason = 'forged' WHERE seq = 1",
                                           "DELETE FROM batch_event WHERE seq = 2", "DELETE FROM batch_event"};
    // TRUNCATE is tried on Postgres only, since SQLite has no TRUNCATE statement.
    if (GetParam() == Backend::Postgres) {
        statements.push_back("TRUNCATE batch_event");
    }
    for (const std::string& statement : statements) {
        try {
            sql->query(statement, {});
            ADD_FAILURE() << statement << " was carried out";
        } catch (const RegisterError& error) {
            EXPECT_THAT(error.what(), HasSubstr("the events of a cardgen register are never")) << statement;
        }
    }
    // Both events from issued, reserve and issue, survive untouched. The count comes back as text.
    EXPECT_EQ(sql->query("SELECT count(*) FROM batch_event WHERE reason <> 'forged'", {}).at(0).at(0), "2");
}

// Someone with the database in hand drops the triggers and edits an event, or cuts
// the log's end: the audit names the event, the kept head finds the cut.
TEST_P(BatchLifeTest, AuditFindsAnEditedEventAndACutTail) {
    const auto reg = fresh_.open();
    BatchLife life(*reg);
    for (int k = 0; k < 3; ++k) {
        (void)reg->record(batchOfRun("E", std::to_string(k) + "X", "01", 10), OverlapPolicy::Refuse);
    }
    // Three recorded batches give three reserve events, with no issue events since markIssued is
    // never called. The head of that chain is kept outside the log for later checks.
    const EventAudit before = life.audit(std::nullopt);
    ASSERT_TRUE(before.problem().empty());
    const KeptEvent head{before.lastSeq(), before.lastHash()};
    EXPECT_EQ(head.seq, 3);

    const std::unique_ptr<SqlConnection> sql = connectRegister(fresh_.location());
    // The triggers must go before the UPDATE and DELETE below can run. SQLite drops them by name,
    // while Postgres disables all user triggers on the table.
    if (GetParam() == Backend::Sqlite) {
        sql->query("DROP TRIGGER batch_event_never_changed", {});
        sql->query("DROP TRIGGER batch_event_never_deleted", {});
    } else {
        sql->query("ALTER TABLE batch_event DISABLE TRIGGER USER", {});
    }
    sql->query("UPDATE batch_event SET os_user = 'someone else' WHERE seq = 2", {});
    const EventAudit edited = life.audit(std::nullopt);
    EXPECT_EQ(edited.brokenAt(), 2);
    EXPECT_THAT(edited.problem(), HasSubstr("event 2 does not match its hash"));
    // Writing back the process user that the event was recorded with restores its hash, so the
    // chain up to the kept head is whole again.
    sql->query("UPDATE batch_event SET os_user = $1 WHERE seq = 2", {Actor::ofThisProcess().user});
    EXPECT_TRUE(life.audit(head).problem().empty());

    sql->query("DELETE FROM batch_event WHERE seq = 3", {});
    // Removing the last event leaves every remaining link intact. Only the kept head shows that
    // event 3 is gone.
    EXPECT_TRUE(life.audit(std::nullopt).problem().empty()); // a cut end leaves a whole chain
    EXPECT_THAT(life.audit(head).problem(), HasSubstr("no longer holds the kept event 3"));
}

// Processes lock, unlock and activate one batch at once: every change is one event
// of one unbroken chain, and the batch ends in a state its events explain.
TEST_P(BatchLifeTest, ConcurrentChangesKeepOneChain) {
    // Set up and delivered in its own scope, so this connection is closed before the children
    // fork.
    std::int64_t id = 0;
    {
        const auto reg = fresh_.open();
        id = issued(*reg);
        (void)BatchLife(*reg).change(id, BatchAction::Deliver, {}, "", kClerk);
    }
    constexpr int kProcesses = 6;
    constexpr int kRounds = 8;
    std::vector<pid_t> children;
    for (int k = 0; k < kProcesses; ++k) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 0;
            try {
                // Each child opens its own connection after the fork rather than sharing the
                // parent's.
                BatchRegister reg(connectRegister(fresh_.location()));
                BatchLife life(reg);
                for (int round = 0; round < kRounds; ++round) {
                    // Child k cycles activate, lock and unlock starting at offset k. For example,
                    // child 1 begins with Lock and child 2 begins with Unlock.
                    const BatchAction action = (k + round) % 3 == 0   ? BatchAction::Activate
                                               : (k + round) % 3 == 1 ? BatchAction::Lock
                                                                      : BatchAction::Unlock;
                    // Even children act on the whole batch. An odd child k acts on cards 10+k to
                    // 20+k, so child 1 uses A1B2C0011 to A1B2C0021 and child 5 uses A1B2C0015 to
                    // A1B2C0025.
                    const std::optional<CardSpan> cards =
                        k % 2 == 0 ? std::nullopt
                                   : std::optional<CardSpan>(CardSpan{"A1B2C00" + std::to_string(10 + k),
                                                                      "A1B2C00" + std::to_string(20 + k)});
                    (void)life.change(id, action, cards, "round " + std::to_string(round), Actor::ofThisProcess());
                }
            } catch (...) {
                // Any exception, refusals of racing changes included, makes the child exit 1,
                // which the parent reports as a failure.
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto reg = fresh_.open();
    BatchLife life(*reg);
    const EventAudit audit = life.audit(std::nullopt);
    EXPECT_EQ(audit.problem(), "");
    // Replaying the batch-wide events gives the state the batch is in (an active
    // batch's cards are active but for the cards locked on their own).
    BatchState replayed = BatchState::Pending;
    life.eventsAfter(0, [&](const BatchEvent& event) {
        // Only events whose runs span A1B2C0001 to A1B2C0100 change the batch's own state.
        // Card-range events leave it alone.
        if (event.cards.front().first == "A1B2C0001" && event.cards.back().last == "A1B2C0100") {
            const bool active = std::any_of(event.cards.begin(), event.cards.end(),
                                            [](const EventCards& run) { return run.state == BatchState::Active; });
            // If any run is still active, the batch is active, because its locked runs are cards
            // locked on their own. Otherwise the state of the first run covers the whole batch.
            replayed = active ? BatchState::Active : event.cards.front().state;
        }
        return true;
    });
    EXPECT_EQ(reg->find(id)->state, replayed);
    // Reserve, issue and deliver come before the children start, so at least one change by a child
    // must reach the log.
    EXPECT_GE(audit.count(), 4);
}

// A register of the version before the log gains it: its batches start the chain
// as they were found, and the log goes on from there.
TEST_P(BatchLifeTest, EarlierRegisterStartsTheChainAtItsMigration) {
    {
        const std::unique_ptr<SqlConnection> old = connectRegister(fresh_.location());
        old->beginWrite();
        // Builds the schema only up to the version before kEventLogVersion, so the register has
        // batches but no event log yet.
        for (int to = 1; to < kEventLogVersion; ++to) {
            old->migrateTo(to);
        }
        old->query("INSERT INTO batch (created_at, os_user, host, front_end, face_value_code, batch_code, card_count, "
                   "password_mode, password_length, state) VALUES ('2026-01-01T00:00:00Z', 'clerk', 'desk7', 'cli', "
                   "$1, $2, 50, 'digits', 8, 'issued')",
                   {SqlBytes{"56M5F"}, SqlBytes{"A1B2C"}});
        // Card numbers are the stem followed by a number of the given digits, here 56M5FA1B2C001
        // to 56M5FA1B2C050.
        old->query("INSERT INTO card_range (batch, stem, digits, low, high) VALUES (1, $1, 3, $2, $3)",
                   {SqlBytes{"56M5FA1B2C"}, SqlBytes{"001"}, SqlBytes{"050"}});
        old->commit();
    }
    // Opening the register runs the remaining migration. That migration writes a single migrate
    // event holding the batch's cards and state as found, and new events chain on from it.
    const auto reg = fresh_.open();
    BatchLife life(*reg);
    std::vector<BatchEvent> events;
    life.eventsAfter(0, [&](const BatchEvent& event) {
        events.push_back(event);
        return true;
    });
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].kind, "migrate");
    EXPECT_EQ(events[0].cards, (std::vector<EventCards>{{"56M5FA1B2C001", "56M5FA1B2C050", BatchState::Issued}}));
    EXPECT_EQ(life.change(1, BatchAction::Deliver, {}, "", kClerk)->kind, Kind::Allowed);
    const EventAudit audit = life.audit(std::nullopt);
    EXPECT_EQ(audit.problem(), "");
    EXPECT_EQ(audit.count(), 2);
}

// A database made read-only (as a standby is): the log is still read and audited,
// and a change is refused as read-only inside its transaction, leaving nothing behind.
TEST(PostgresBatchLifeTest, ReadOnlyDatabaseIsAuditedButNotChanged) {
    const testing::FreshRegister fresh(Backend::Postgres);
    std::int64_t id = 0;
    {
        const auto reg = fresh.open();
        id = reg->record(batchOfRun("R", "", "01", 10), OverlapPolicy::Refuse).id;
        reg->markIssued(id, std::nullopt);
    }
    // The database name is the part of the location after its last slash.
    const std::string database = fresh.location().substr(fresh.location().rfind('/') + 1);
    // The setting applies to sessions opened afterwards, so both registers below get read-only
    // transactions.
    PostgresConnection(fresh.location()).query("ALTER DATABASE " + database + " SET default_transaction_read_only = on", {});
    BatchRegister changing(connectRegister(fresh.location(), RegisterUse::Change), RegisterUse::Change);
    for (const BatchAction action : {BatchAction::Deliver, BatchAction::Void}) {
        try {
            (void)BatchLife(changing).change(id, action, std::nullopt, "r", kClerk);
            ADD_FAILURE() << actionName(action) << " was not refused";
        } catch (const RegisterError& error) {
            // The refusal comes from the database inside the change's transaction, so nothing from
            // the attempt remains, as the final state check confirms.
            EXPECT_THAT(error.what(), HasSubstr("read-only transaction")) << actionName(action);
        }
    }
    BatchRegister reading(connectRegister(fresh.location(), RegisterUse::Read), RegisterUse::Read);
    const EventAudit audit = BatchLife(reading).audit(std::nullopt);
    EXPECT_EQ(audit.problem(), "");
    EXPECT_EQ(audit.count(), 2); // reserve and issue
    EXPECT_EQ(reading.find(id)->state, BatchState::Issued);
}

// Each instance is named after its backend, so failures show which database they came from.
INSTANTIATE_TEST_SUITE_P(Backends, BatchLifeTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& row) { return testing::backendName(row.param); });

} // namespace
} // namespace cardgen
