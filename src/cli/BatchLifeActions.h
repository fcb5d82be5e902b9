#pragma once

#include "cli/BatchesCommand.h"
#include "register/BatchRegister.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// The options of `batches` that only the actions of a batch's life take.
struct BatchLifeOptions {
    std::optional<std::string> cards;  // lock, unlock: FIRST-LAST
    std::optional<std::string> expect; // audit: SEQ:HASH
    bool head = false;                 // audit
    std::optional<std::string> since;  // changes
    std::optional<std::string> output; // changes
    std::optional<std::string> format; // changes: csv or jsonl
    std::optional<std::string> key;    // changes
};

// What the user asked: the words after "batches" and the options.
struct BatchLifeRequest {
    std::vector<std::string_view> words; // the action first
    BatchLifeOptions options;
    std::optional<std::string> reason;
    bool json = false;
};

// deliver, activate, lock, unlock, valid-until, state, audit and changes.
[[nodiscard]] bool isLifeAction(std::string_view word) noexcept;
// The first problem with the action's operands and options, or nothing.
[[nodiscard]] std::optional<std::string> lifeRequestProblem(const BatchLifeRequest& request);
// The first option of the life actions given to another action (list, show or void), or nothing.
[[nodiscard]] std::optional<std::string> lifeOptionsProblem(std::string_view action, const BatchLifeRequest& request);
// Carries out a request that has no problem.
[[nodiscard]] CommandOutput runLifeAction(BatchRegister& reg, const BatchLifeRequest& request, const Actor& actor);

// A message line of `batches`: the program's name first, the text made printable.
[[nodiscard]] std::string batchesError(const std::string& message);

} // namespace cardgen
