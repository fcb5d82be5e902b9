#pragma once

#include "engine/BatchState.h"
#include "engine/LockedCards.h"
#include "register/BatchEvent.h"
#include "register/BatchRecord.h"
#include "register/EventAudit.h"
#include "register/SqlConnection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cardgen {

class BatchRegister;

// Some of a batch's card numbers as the lines write them (codes in GBK).
struct CardSpan {
    std::string first;
    std::string last;
};

// What became of a request to change a batch.
struct LifeChange {
    Transition::Kind kind = Transition::Kind::Refused;
    std::string message;             // a refusal's reason, or what stayed as it was
    std::optional<BatchEvent> event; // the event written, when something changed
};

// One card as the register sees it.
struct CardStatus {
    BatchRecord batch;
    BatchState state = BatchState::Pending; // the card's own: its batch's, or locked on its own
    bool expired = false;                   // past the batch's last day
    std::optional<BatchEvent> setBy;        // the newest event that set the card's state
};

// A batch's life after issue: delivery, activation, locks of the whole batch or of
// some of its cards, its last day, each an event of the register's log; and what
// the log says of a card, of its own integrity and of the changes since an event.
// Every call is one transaction; throws RegisterError.
class BatchLife {
public:
    explicit BatchLife(BatchRegister& reg) noexcept : reg_(reg) {}

    // Nothing when there is no such batch. Cards: only these of the batch (lock and unlock).
    [[nodiscard]] std::optional<LifeChange> change(std::int64_t id, BatchAction action,
                                                   const std::optional<CardSpan>& cards, const std::string& reason,
                                                   const Actor& actor);
    // date: YYYY-MM-DD, checked by the caller; a date past is allowed.
    [[nodiscard]] std::optional<LifeChange> setValidUntil(std::int64_t id, const std::string& date,
                                                          const std::string& reason, const Actor& actor);
    // The card a written card number names, in the live batch that holds it (else
    // the newest void one); today is YYYY-MM-DD (UTC).
    [[nodiscard]] std::optional<CardStatus> cardStatus(const std::string& written, const std::string& today);
    // Walks the whole log.
    [[nodiscard]] EventAudit audit(const std::optional<KeptEvent>& expected);
    // The events after seq, in order, from one view of the register.
    void eventsAfter(std::int64_t seq, const std::function<bool(const BatchEvent&)>& visit);

    // Inside a write transaction of reg: writes the event that left batch (with its
    // blocks) in its present state, over all its cards.
    static BatchEvent recordBatchEvent(SqlConnection& connection, const BatchRecord& batch, std::string kind,
                                       std::string reason, const Actor& actor);
    // Inside the write transaction that brings an earlier register up to date: one
    // migrate event per batch, oldest first, the start of the chain.
    static void startChain(SqlConnection& connection, const std::function<std::optional<BatchRecord>(std::int64_t)>& load);

private:
    BatchRegister& reg_;
};

// Today's date in UTC, YYYY-MM-DD.
[[nodiscard]] std::string utcToday();

} // namespace cardgen
