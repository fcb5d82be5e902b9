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

// The hash of the event before the first one.
[[nodiscard]] const std::string& firstPreviousHash();

// SHA-256 over the event's fields and its previousHash (hash itself left out), lower-case hex.
[[nodiscard]] std::string eventHash(const BatchEvent& event);

// The cards as one field of the register and back; nothing when the field is damaged.
[[nodiscard]] std::string encodeEventCards(const std::vector<EventCards>& cards);
[[nodiscard]] std::optional<std::vector<EventCards>> decodeEventCards(std::string_view field);

} // namespace cardgen
