/*
 * Names batch states and actions as text, and decides how a batch's state answers an action. Both
 * directions of state naming go through one table. batchTransition checks void first, then
 * pending, then each action against the current state. rangeTransition lets only locks and unlocks
 * through, on an active batch, and leaves the batch's state as it is. Refusals carry a sentence
 * built from the action and state names.
 */
#include "engine/BatchState.h"

#include <array>
#include <utility>

namespace cardgen {

namespace {

// One entry per BatchState; a state missing here would print as "pending" and could not be found
// by name.
constexpr std::array<std::pair<BatchState, std::string_view>, 6> kStateNames = {{
    {BatchState::Pending, "pending"},
    {BatchState::Issued, "issued"},
    {BatchState::Delivered, "delivered"},
    {BatchState::Active, "active"},
    {BatchState::Locked, "locked"},
    {BatchState::Void, "void"},
}};

Transition to(BatchState state) {
    return {Transition::Kind::Allowed, state, {}};
}

Transition unchanged(BatchState state) {
    return {Transition::Kind::NoChange, state, {}};
}

// Example: refused(Issued, "activate", "deliver it first") gives "cannot activate a batch that is
// issued: deliver it first".
Transition refused(BatchState state, std::string_view action, std::string_view because) {
    return {Transition::Kind::Refused, state,
            "cannot " + std::string(action) + " a batch that is " + std::string(stateName(state)) + ": " +
                std::string(because)};
}

} // namespace

std::string_view stateName(BatchState state) noexcept {
    for (const auto& [value, name] : kStateNames) {
        if (value == state) {
            return name;
        }
    }
    return "pending";
}

std::optional<BatchState> stateNamed(std::string_view name) noexcept {
    for (const auto& [value, known] : kStateNames) {
        // Matching is exact, so "Active" or " active" finds no state.
        if (known == name) {
            return value;
        }
    }
    return std::nullopt;
}

std::string_view actionName(BatchAction action) noexcept {
    switch (action) {
    case BatchAction::Deliver:
        return "deliver";
    case BatchAction::Activate:
        return "activate";
    case BatchAction::Lock:
        return "lock";
    case BatchAction::Unlock:
        return "unlock";
    case BatchAction::Void:
        return "void";
    }
    return "deliver";
}

Transition batchTransition(BatchState from, BatchAction action) {
    const std::string_view verb = actionName(action);
    // Void is checked before the void action, so voiding a void batch reports no change rather
    // than allowed.
    if (from == BatchState::Void) {
        return action == BatchAction::Void ? unchanged(from) : refused(from, verb, "a void batch stays void");
    }
    if (action == BatchAction::Void) {
        return to(BatchState::Void);
    }
    // A pending batch can only be voided, and the check above has already allowed that.
    if (from == BatchState::Pending) {
        return refused(from, verb, "its run has not finished (or was stopped; void it)");
    }
    switch (action) {
    case BatchAction::Deliver:
        // Delivering a batch that is delivered, active or locked changes nothing.
        return from == BatchState::Issued ? to(BatchState::Delivered) : unchanged(from);
    case BatchAction::Activate:
        if (from == BatchState::Delivered) {
            return to(BatchState::Active);
        }
        if (from == BatchState::Issued) {
            return refused(from, verb, "deliver it first");
        }
        // A locked batch is refused activation; unlocking is its way back to active.
        return from == BatchState::Active ? unchanged(from) : refused(from, verb, "unlock it instead");
    case BatchAction::Lock:
        if (from == BatchState::Active) {
            return to(BatchState::Locked);
        }
        return from == BatchState::Locked ? unchanged(from) : refused(from, verb, "only an active batch is locked");
    case BatchAction::Unlock:
        if (from == BatchState::Locked) {
            return to(BatchState::Active);
        }
        return from == BatchState::Active ? unchanged(from) : refused(from, verb, "only a locked batch is unlocked");
    case BatchAction::Void:
        break;
    }
    return to(BatchState::Void);
}

Transition rangeTransition(BatchState batch, BatchAction action) {
    if (action != BatchAction::Lock && action != BatchAction::Unlock) {
        return {Transition::Kind::Refused, batch, "only cards are locked and unlocked, not delivered, activated or voided"};
    }
    if (batch != BatchState::Active) {
        return {Transition::Kind::Refused, batch,
                "cannot " + std::string(actionName(action)) + " cards of a batch that is " +
                    std::string(stateName(batch)) + ": only an active batch's cards are locked and unlocked"};
    }
    // Allowed with the batch's own state as the target: the cards change, not the batch.
    return to(batch);
}

} // namespace cardgen
