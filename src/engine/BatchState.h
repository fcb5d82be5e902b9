#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cardgen {

// Where a batch is in its life. Pending: reserved by a run that has not finished;
// Issued: out; Delivered: handed over; Active: its cards may be redeemed; Locked:
// held back for a while; Void: withdrawn for good, its numbers free again.
enum class BatchState { Pending, Issued, Delivered, Active, Locked, Void };

[[nodiscard]] std::string_view stateName(BatchState state) noexcept;
// The state a name stands for; nothing for a name of no state.
[[nodiscard]] std::optional<BatchState> stateNamed(std::string_view name) noexcept;

// What someone asks of a batch or of a range of its cards.
enum class BatchAction { Deliver, Activate, Lock, Unlock, Void };

[[nodiscard]] std::string_view actionName(BatchAction action) noexcept;

// The answer of the batch's states to an action.
struct Transition {
    enum class Kind { Allowed, NoChange, Refused };
    Kind kind = Kind::Refused;
    BatchState to = BatchState::Pending; // the state after it (the same one unless allowed)
    std::string why;                     // for a refusal: a sentence naming the current state

    [[nodiscard]] bool allowed() const noexcept { return kind == Kind::Allowed; }
};

// issued -> delivered -> active <-> locked, and void from any state but void; asking
// for a state the batch has reached already changes nothing.
[[nodiscard]] Transition batchTransition(BatchState from, BatchAction action);

// Locking or unlocking some of a batch's cards: only inside an active batch.
[[nodiscard]] Transition rangeTransition(BatchState batch, BatchAction action);

} // namespace cardgen
