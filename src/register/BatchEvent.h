#pragma once

#include "engine/BatchState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// A run of card numbers as the lines write them (check character included, codes
// in GBK) and the state an event left them in.
struct EventCards {
    std::string first;
    std::string last;
    BatchState state = BatchState::Pending;

    friend bool operator==(const EventCards&, const EventCards&) = default;
};

// One change of the register: reserve, issue, deliver, activate, lock, unlock,
// void, valid-until, or migrate (a batch's state as found when a register of
// before was brought up to date). Its hash covers every field and the hash of
// the event before it, so that no event can be changed, left out or cut off the
// end without the chain showing it.
struct BatchEvent {
    std::int64_t seq = 0;
    std::string time; // UTC, 2026-01-31T12:00:00Z
    std::string user;
    std::string host;
    std::string kind;
    std::int64_t batch = 0;
    std::vector<EventCards> cards; // every card number the event set, in the batch's order
    std::string validUntil;        // the batch's last day after the event; empty for none
    std::string reason;
    std::string previousHash; // lower-case hex; the first event's is 64 zeros
    std::string hash;
};

// An event as the log stores it, read in place and valid while it is visited: its
// cards as the stored field, whose bytes the hash covers.
struct StoredEvent {
    std::int64_t seq = 0;
    std::string_view time;
    std::string_view user;
    std::string_view host;
    std::string_view kind;
    std::int64_t batch = 0;
    std::string_view cards; // as encodeEventCards writes them
    std::string_view validUntil;
    std::string_view reason;
    std::string_view previousHash;
    std::string_view hash;
};

// The event as the log stores it; cards: encodeEventCards(event.cards), kept by the caller.
[[nodiscard]] StoredEvent storedView(const BatchEvent& event, std::string_view cards);

// The hash of the event before the first one.
[[nodiscard]] const std::string& firstPreviousHash();

// SHA-256 over the event's fields and its previousHash (hash itself left out), lower-case hex.
[[nodiscard]] std::string eventHash(const BatchEvent& event);
// Whether the stored hash is the one the event's fields make. room: working space,
// kept by the caller so that a walk over the whole log allocates nothing per event.
[[nodiscard]] bool eventHashMatches(const StoredEvent& event, std::string& room);

// The cards as one field of the register and back; nothing when the field is damaged.
[[nodiscard]] std::string encodeEventCards(const std::vector<EventCards>& cards);
[[nodiscard]] std::optional<std::vector<EventCards>> decodeEventCards(std::string_view field);

} // namespace cardgen
