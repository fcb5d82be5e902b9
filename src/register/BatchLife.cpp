/*
 * Carries out batch life-cycle changes inside register transactions and records each one as a
 * chained event. change() either moves a whole batch by batchTransition, or locks or unlocks a
 * span of its cards by rewriting its card_lock rows. setValidUntil replaces the batch's last day.
 * Each change loads the batch, updates its table, then appends an event listing the card runs and
 * the states they were left in. cardStatus finds the batch that holds a written card number; audit
 * and eventsAfter read the event log back.
 */
#include "register/BatchLife.h"

#include "engine/WrittenCard.h"
#include "register/BatchRegister.h"
#include "register/EventLog.h"

#include <algorithm>
#include <variant>

namespace cardgen {

namespace {

LockedCards locksOf(SqlConnection& connection, std::int64_t batch) {
    std::vector<DigitBlock> blocks;
    for (const SqlRow& row : connection.query("SELECT stem, low, high FROM card_lock WHERE batch = $1", {batch})) {
        blocks.push_back(DigitBlock{*row[0], *row[1], *row[2]});
    }
    return LockedCards(std::move(blocks));
}

void storeLocks(SqlConnection& connection, std::int64_t batch, const LockedCards& locked) {
    // Locks are replaced wholesale: every row of the batch is deleted, then the current blocks are
    // inserted, so the table matches locked exactly.
    connection.query("DELETE FROM card_lock WHERE batch = $1", {batch});
    for (const DigitBlock& block : locked.blocks()) {
        connection.query("INSERT INTO card_lock (batch, stem, digits, low, high) VALUES ($1, $2, $3, $4, $5)",
                         {batch, SqlBytes{block.stem}, static_cast<std::int64_t>(block.digits()), SqlBytes{block.low},
                          SqlBytes{block.high}});
    }
}

EventCards writtenRun(const DigitBlock& cards, BatchState state, const std::string& checkScheme) {
    // Both ends are written with the batch's check character, so events name cards as users see
    // them.
    return {cardAsWritten(cards.firstCard(), checkScheme), cardAsWritten(cards.lastCard(), checkScheme), state};
}

// seq, previousHash and hash stay at their defaults here and cards stays empty; each caller adds
// the runs it means to record.
BatchEvent eventOf(const BatchRecord& batch, std::string kind, std::string reason, const Actor& actor) {
    BatchEvent event;
    event.time = actor.time;
    event.user = actor.user;
    event.host = actor.host;
    event.kind = std::move(kind);
    event.batch = batch.id;
    event.validUntil = batch.validUntil;
    event.reason = std::move(reason);
    return event;
}

BatchEvent appendWithStates(SqlConnection& connection, const BatchRecord& batch, std::string kind,
                            std::string reason, const Actor& actor, const LockedCards& locked) {
    BatchEvent event = eventOf(batch, std::move(kind), std::move(reason), actor);
    // Each piece from cardStates becomes one written run, in the order given.
    for (const StatePiece& piece : cardStates(batch.blocks, batch.state, locked)) {
        event.cards.push_back(writtenRun(piece.cards, piece.state, batch.checkScheme));
    }
    return EventLog(connection).append(std::move(event));
}

LifeChange unchanged(std::string message) {
    return {Transition::Kind::NoChange, std::move(message), std::nullopt};
}

LifeChange refused(std::string message) {
    return {Transition::Kind::Refused, std::move(message), std::nullopt};
}

// The batch's block that holds both ends of the span, as one block; else why not.
std::variant<DigitBlock, std::string> spanOf(const BatchRecord& batch, const CardSpan& span) {
    // Both ends must parse under the batch's check scheme; an empty scheme means the numbers carry
    // no check character.
    const std::optional<DigitBlock> first = cardOfWritten(span.first, batch.checkScheme);
    const std::optional<DigitBlock> last = cardOfWritten(span.last, batch.checkScheme);
    const std::string batchName = "batch " + std::to_string(batch.id);
    if (!first || !last) {
        return std::string(batch.checkScheme.empty()
                               ? "a card number needs a running number at its end"
                               : "a card number of " + batchName + " ends in its " + batch.checkScheme +
                                     " check character, and this one does not match");
    }
    // Ends that do not share a key, or that run backwards (first 0050, last 0049), are refused.
    if (!first->sameKey(*last) || last->low < first->low) {
        return std::string("the first card number must come before the last one, both of the same batch");
    }
    const DigitBlock cards{first->stem, first->low, last->high};
    for (const DigitBlock& block : batch.blocks) {
        // The span must fit wholly inside one block of the batch. A span that crosses two
        // adjoining blocks is refused even when both belong to the batch.
        if (block.sameKey(cards) && block.low <= cards.low && cards.high <= block.high) {
            return cards;
        }
    }
    return std::string("the cards are not all in " + batchName);
}

} // namespace

std::string utcToday() {
    // Keeps the first ten characters of utcNow, the YYYY-MM-DD part of its timestamp.
    return utcNow().substr(0, 10);
}

BatchEvent BatchLife::recordBatchEvent(SqlConnection& connection, const BatchRecord& batch, std::string kind,
                                       std::string reason, const Actor& actor) {
    // The current locks are read first, so the event shows locked runs as locked.
    return appendWithStates(connection, batch, std::move(kind), std::move(reason), actor, locksOf(connection, batch.id));
}

void BatchLife::startChain(SqlConnection& connection,
                           const std::function<std::optional<BatchRecord>(std::int64_t)>& load) {
    // One actor is taken before the loop, and every migrate event is recorded under it.
    const Actor actor = Actor::ofThisProcess();
    for (const SqlRow& row : connection.query("SELECT id FROM batch ORDER BY id", {})) {
        // Ids for which load returns nothing are skipped and get no migrate event.
        if (const std::optional<BatchRecord> batch = load(sqlNumber(row[0]))) {
            // No locks are passed, so each batch is recorded by its state alone.
            appendWithStates(connection, *batch, "migrate",
                             "the register was brought up to date; the batch as it was found", actor, LockedCards());
        }
    }
}

std::optional<LifeChange> BatchLife::change(std::int64_t id, BatchAction action, const std::optional<CardSpan>& cards,
                                            const std::string& reason, const Actor& actor) {
    std::optional<LifeChange> result;
    reg_.inTransactionOf(true, [&] {
        std::optional<BatchRecord> batch = reg_.load(id, true);
        // An unknown id leaves result empty, so the caller gets nothing back.
        if (!batch) {
            return;
        }
        SqlConnection& connection = *reg_.connection_;
        const std::string name = "batch " + std::to_string(id);
        // Without a span the action applies to the whole batch; with one, rangeTransition decides
        // whether it may apply to part of it.
        if (!cards) {
            const Transition transition = batchTransition(batch->state, action);
            if (transition.kind == Transition::Kind::Refused) {
                result = refused(name + ": " + transition.why);
                return;
            }
            if (transition.kind == Transition::Kind::NoChange) {
                result = unchanged(name + " is " + std::string(stateName(batch->state)) + " already; nothing changed");
                return;
            }
            // For Void, the event comes from voidLocked rather than from recordBatchEvent.
            if (action == BatchAction::Void) { // also frees the batch's numbers
                result = LifeChange{transition.kind, {}, reg_.voidLocked(*batch, reason, actor)};
                return;
            }
            // The state is changed in the loaded copy before the event is built, so the event
            // records the new state.
            batch->state = transition.to;
            connection.query("UPDATE batch SET state = $1 WHERE id = $2", {std::string(stateName(batch->state)), id});
            result = LifeChange{transition.kind, {},
                                recordBatchEvent(connection, *batch, std::string(actionName(action)), reason, actor)};
            return;
        }
        // The action is checked before the span is parsed, so an action refused for ranges is
        // reported even when the span is malformed.
        if (const Transition transition = rangeTransition(batch->state, action); !transition.allowed()) {
            result = refused(name + ": " + transition.why);
            return;
        }
        const auto span = spanOf(*batch, *cards);
        if (const auto* why = std::get_if<std::string>(&span)) {
            result = refused(*why);
            return;
        }
        // block refers into span, which lives until the lambda returns.
        const DigitBlock& block = std::get<DigitBlock>(span);
        LockedCards locked = locksOf(connection, id);
        const bool locking = action == BatchAction::Lock;
        // lock and unlock return false when nothing would change, such as locking cards that are
        // already locked; then no row and no event is written.
        if (!(locking ? locked.lock(block) : locked.unlock(block))) {
            result = unchanged("the cards are " + std::string(locking ? "locked" : "active") + " already; nothing changed");
            return;
        }
        storeLocks(connection, id, locked);
        BatchEvent event = eventOf(*batch, std::string(actionName(action)), reason, actor);
        // The event lists only the span, with its new state, not every run of the batch.
        event.cards.push_back(writtenRun(block, locking ? BatchState::Locked : BatchState::Active, batch->checkScheme));
        result = LifeChange{Transition::Kind::Allowed, {}, EventLog(connection).append(std::move(event))};
    });
    return result;
}

std::optional<LifeChange> BatchLife::setValidUntil(std::int64_t id, const std::string& date, const std::string& reason,
                                                   const Actor& actor) {
    std::optional<LifeChange> result;
    reg_.inTransactionOf(true, [&] {
        std::optional<BatchRecord> batch = reg_.load(id, true);
        if (!batch) {
            return;
        }
        const std::string name = "batch " + std::to_string(id);
        if (batch->state == BatchState::Void) {
            result = refused(name + " is void: a void batch stays void");
            return;
        }
        // The dates are compared as exact strings, so the same day written another way counts as a
        // change.
        if (batch->validUntil == date) {
            result = unchanged(name + " is valid until " + date + " already; nothing changed");
            return;
        }
        batch->validUntil = date;
        reg_.connection_->query("UPDATE batch SET valid_until = $1 WHERE id = $2", {date, id});
        result = LifeChange{Transition::Kind::Allowed, {},
                            recordBatchEvent(*reg_.connection_, *batch, "valid-until", reason, actor)};
    });
    return result;
}

std::optional<CardStatus> BatchLife::cardStatus(const std::string& written, const std::string& today) {
    std::optional<CardStatus> status;
    reg_.requireEventLog();
    reg_.inTransactionOf(false, [&] {
        SqlConnection& connection = *reg_.connection_;
        // Without a check character, and with one: the batch's scheme tells which it is.
        for (const bool checked : {false, true}) {
            // A one-character number would leave nothing once its check character is removed.
            if (checked && written.size() < 2) {
                continue;
            }
            const DigitBlock card = blockOfCard(checked ? std::string_view(written).substr(0, written.size() - 1)
                                                        : std::string_view(written));
            // A block with no digits means no running number was found, so that reading is
            // skipped.
            if (card.digits() == 0) {
                continue;
            }
            // Void holders sort last, and newer batches come first among the rest.
            const std::vector<SqlRow> holders = connection.query(
                "SELECT r.batch FROM card_range r JOIN batch b ON b.id = r.batch WHERE r.stem = $1 AND r.digits = $2 "
                "AND r.low <= $3 AND r.high >= $3 ORDER BY CASE WHEN b.state = 'void' THEN 1 ELSE 0 END, r.batch DESC",
                {SqlBytes{card.stem}, static_cast<std::int64_t>(card.digits()), SqlBytes{card.low}});
            for (const SqlRow& row : holders) {
                std::optional<BatchRecord> batch = reg_.load(sqlNumber(row[0]), true);
                // A batch whose scheme disagrees with the reading being tried is skipped: a
                // checked reading needs a scheme and an unchecked one needs none. The whole
                // written number must also parse under that scheme.
                if (!batch || batch->checkScheme.empty() == checked || !cardOfWritten(written, batch->checkScheme)) {
                    continue;
                }
                // Once a live batch is found, nothing replaces it. A void one is replaced only by
                // a live one found later, even in the second pass. When every holder is void, the
                // first one found stays.
                if (status && (status->batch.state != BatchState::Void || batch->state == BatchState::Void)) {
                    continue; // a live batch goes before a void one
                }
                CardStatus found;
                found.state = batch->state;
                // Locks count only while the batch is active; in any other state the batch's own
                // state stands.
                if (batch->state == BatchState::Active && locksOf(connection, batch->id).holds(card)) {
                    found.state = BatchState::Locked;
                }
                // The dates compare as YYYY-MM-DD text, so a batch that is valid until today is
                // not expired.
                found.expired = !batch->validUntil.empty() && batch->validUntil < today;
                for (BatchEvent& event : EventLog(connection).ofBatch(batch->id)) {
                    const bool covers = std::any_of(event.cards.begin(), event.cards.end(), [&](const EventCards& run) {
                        // Only runs whose first number is as long as the written one are compared,
                        // so the text order matches number order: 0099 lies between 0050 and 0150.
                        return run.first.size() == written.size() && run.first <= written && written <= run.last;
                    });
                    if (covers) {
                        // The first covering event in the order ofBatch gives becomes setBy.
                        found.setBy = std::move(event);
                        break;
                    }
                }
                found.batch = std::move(*batch);
                status = std::move(found);
            }
        }
    });
    return status;
}

EventAudit BatchLife::audit(const std::optional<KeptEvent>& expected) {
    EventAudit audit(expected);
    reg_.requireEventLog();
    reg_.inTransactionOf(false, [&] {
        // Every stored event, from sequence 0 on, goes to audit.add inside one transaction.
        EventLog(*reg_.connection_).readStored(0, [&](const StoredEvent& event) { return audit.add(event); });
    });
    // finish runs after the transaction has ended, once the whole walk is done.
    audit.finish();
    return audit;
}

void BatchLife::eventsAfter(std::int64_t seq, const std::function<bool(const BatchEvent&)>& visit) {
    reg_.requireEventLog();
    // visit receives each event after seq, inside one transaction of the register.
    reg_.inTransactionOf(false, [&] { EventLog(*reg_.connection_).read(seq, visit); });
}

} // namespace cardgen
