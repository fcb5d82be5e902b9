/*
 * Carries out the `batches` life actions of the command line. It checks a request's action,
 * operands and options, runs the request through a BatchLife over the register, and turns the
 * outcome into a CommandOutput of exit status, standard output and error text. lifeRequestProblem
 * calls lifeOptionsProblem first, then checks operands and option values. runLifeAction
 * dereferences the parsed id, action and options without checking, so a request must pass
 * lifeRequestProblem before it runs.
 */
#include "cli/BatchLifeActions.h"

#include "cli/BatchText.h"
#include "cli/CommandLine.h"
#include "cli/LifeOptionReaders.h"
#include "files/KeyFile.h"
#include "files/StateChangeFile.h"
#include "register/BatchLife.h"
#include "text/CivilDate.h"
#include "text/Gbk.h"
#include "text/JsonString.h"
#include "text/PrintableText.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace cardgen {

namespace {

// The eight words isLifeAction accepts; the first five change a batch, and the last three report
// on the register.
constexpr std::array<std::string_view, 8> kLifeActions = {"deliver",     "activate", "lock",  "unlock",
                                                          "valid-until", "state",    "audit", "changes"};

// Only four of the words map to a BatchAction; valid-until and the rest give nullopt and are
// handled on their own.
std::optional<BatchAction> actionNamed(std::string_view word) {
    for (const BatchAction action :
         {BatchAction::Deliver, BatchAction::Activate, BatchAction::Lock, BatchAction::Unlock}) {
        if (actionName(action) == word) {
            return action;
        }
    }
    return std::nullopt;
}

// Accepts 0 despite its name, so callers that need an id from 1 check that themselves. from_chars
// refuses a '+', spaces and overflow, and the end test refuses trailing bytes: "12x" and "-1" give
// nullopt, "0" gives 0.
std::optional<std::int64_t> positive(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// Whether text holds a control byte, which could forge a line where it is shown.
bool hasControlByte(std::string_view text) {
    for (const char c : text) {
        // Bytes below 0x20 and DEL count; because bytes are read as unsigned, those from 0x80
        // pass, so UTF-8 text is kept.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

std::string eventLine(const BatchEvent& event) {
    std::string text = "event " + std::to_string(event.seq) + ": " + event.kind + " at " + event.time + " by " +
                       event.user + "@" + event.host;
    // The reason and its colon are added only when there is a reason.
    return event.reason.empty() ? text : text + ": " + event.reason;
}

std::string eventJson(const BatchEvent& event) {
    // seq is written as a bare number, and the reason field is present even when it is empty.
    return "{\"seq\": " + std::to_string(event.seq) + ", \"kind\": " + jsonString(event.kind) +
           ", \"time\": " + jsonString(event.time) + ", \"user\": " + jsonString(event.user) +
           ", \"host\": " + jsonString(event.host) + ", \"reason\": " + jsonString(event.reason) +
           ", \"hash\": " + jsonString(event.hash) + "}";
}

CommandOutput failed(int status, const std::string& message) {
    // Nothing goes to standard output; the message goes to the error text with the command's
    // prefix.
    return {status, "", batchesError(message)};
}

CommandOutput changeOutcome(const std::optional<LifeChange>& change, std::int64_t id, const std::string& what) {
    // No change at all means the register has no batch with that id.
    if (!change) {
        return failed(exitStatus::kBadInput, "no batch " + std::to_string(id) + " in the register");
    }
    if (change->kind == Transition::Kind::Refused) {
        return failed(exitStatus::kBadInput, change->message);
    }
    // A change that was not needed still succeeds, with the register's message on standard output.
    if (change->kind == Transition::Kind::NoChange) {
        return {exitStatus::kDone, printableText(change->message) + "\n", ""};
    }
    // Reaching here expects the change to carry its event, whose seq is reported.
    return {exitStatus::kDone, printableText(what) + " (event " + std::to_string(change->event->seq) + ")\n", ""};
}

CommandOutput cardState(BatchLife& life, const std::string& card, bool json) {
    const std::optional<TextValue> gbk = gbkFromUtf8(card);
    // The card is looked up in its GBK form, with expiry judged against today's UTC date; text
    // with no GBK form gets the same answer as an unknown card.
    const std::optional<CardStatus> status = gbk ? life.cardStatus(std::string(*gbk), utcToday()) : std::nullopt;
    if (!status) {
        return failed(exitStatus::kBadInput, "no card " + inQuotes(card) + " in the register");
    }
    const std::string state(stateName(status->state));
    const std::string batchState(stateName(status->batch.state));
    if (json) {
        // JSON keeps every field, using null for an empty validUntil and for a status that no
        // event set.
        std::string text = "{\"card\": " + jsonString(card) + ", \"state\": " + jsonString(state) +
                           ", \"expired\": " + (status->expired ? "true" : "false") +
                           ", \"batch\": " + std::to_string(status->batch.id) +
                           ", \"batchState\": " + jsonString(batchState) + ", \"validUntil\": " +
                           (status->batch.validUntil.empty() ? "null" : jsonString(status->batch.validUntil));
        text += ", \"event\": " + (status->setBy ? eventJson(*status->setBy) : std::string("null")) + "}\n";
        return {exitStatus::kDone, text, ""};
    }
    // Labels are padded to one column, and the card and the event line pass through printableText.
    std::string text = "card         " + printableText(card) + "\n";
    text += "state        " + state + (status->expired ? " (expired)" : "") + "\n";
    text += "batch        " + std::to_string(status->batch.id) + " (" + batchState + ")\n";
    text += "valid until  " + (status->batch.validUntil.empty() ? std::string("no end") : status->batch.validUntil) +
            (status->expired ? ", past" : "") + "\n";
    if (status->setBy) {
        text += "set by       " + printableText(eventLine(*status->setBy)) + "\n";
    }
    return {exitStatus::kDone, text, ""};
}

CommandOutput audit(BatchLife& life, const BatchLifeOptions& options) {
    // An --expect that does not parse leaves kept empty, and the audit then runs without a kept
    // event.
    const std::optional<KeptEvent> kept = options.expect ? keptEventOfOption(*options.expect) : std::nullopt;
    const EventAudit result = life.audit(kept);
    // A broken chain is a failure of the log rather than of the input, so it exits with kFailed.
    if (!result.problem().empty()) {
        return failed(exitStatus::kFailed, "the event log does not hold: " + result.problem());
    }
    if (options.head) {
        // SEQ:HASH here is the form that --expect reads back.
        return {exitStatus::kDone, std::to_string(result.lastSeq()) + ":" + result.lastHash() + "\n", ""};
    }
    std::string text = std::to_string(result.count()) + " events, chained without a break";
    if (result.count() > 0) {
        text += "; the last is event " + std::to_string(result.lastSeq()) + " " + result.lastHash();
    }
    if (kept) {
        text += "; event " + std::to_string(kept->seq) + " is as it was kept";
    }
    return {exitStatus::kDone, text + "\n", ""};
}

CommandOutput changes(BatchLife& life, const BatchLifeOptions& options) {
    std::optional<HashKey> key;
    std::string warning;
    // A key is optional; a key that cannot be read stops the action before any file is opened, and
    // a warning, if there is one, goes to the error text of a successful run.
    if (options.key) {
        KeyFileRead read = readKeyFile(*options.key);
        if (!read.key) {
            return failed(exitStatus::kBadInput, read.error);
        }
        warning = read.warning.empty() ? "" : batchesError("warning: " + read.warning);
        key = read.key;
    }
    // Any format but jsonl gives CSV; lifeRequestProblem admits only csv and jsonl.
    const StateFileFormat format = options.format.value_or("csv") == "jsonl" ? StateFileFormat::Jsonl : StateFileFormat::Csv;
    StateChangeFile file(format, key);
    // options.output must be set, since lifeRequestProblem demands -o for changes; EINVAL counts
    // as bad input and any other error as a failure.
    if (const FileWriteResult opened = file.open(*options.output); !opened.written()) {
        return failed(opened.error == EINVAL ? exitStatus::kBadInput : exitStatus::kFailed,
                      "cannot write " + *options.output + ": " + opened.reason());
    }
    // A missing or unparsable --since means 0, that is, all events.
    const std::int64_t since = positive(options.since.value_or("0")).value_or(0);
    std::int64_t records = 0;
    // Starts at since, so that when no later events exist the message reads "up to event" since.
    std::int64_t last = since;
    FileWriteResult written;
    // Writes one record per run of cards in each event; returning false stops the walk after the
    // first failed add, whose error is then reported.
    life.eventsAfter(since, [&](const BatchEvent& event) {
        for (const EventCards& run : event.cards) {
            written = file.add(StateChange{displayText(run.first), displayText(run.last),
                                           std::string(stateName(run.state)), event.validUntil, event.batch, event.seq,
                                           event.time, event.reason});
            ++records;
        }
        last = event.seq;
        return written.written();
    });
    // Commits only when every add succeeded.
    if (written.written()) {
        written = file.commit();
    }
    if (!written.written()) {
        return failed(exitStatus::kFailed, "cannot write " + *options.output + ": " + written.reason());
    }
    // records counts rows written, not events.
    return {exitStatus::kDone,
            std::to_string(records) + " records of the events after " + std::to_string(since) + " up to event " +
                std::to_string(last) + " in " + printableText(*options.output) + (key ? " and its .mac" : "") + "\n",
            warning};
}

} // namespace

// Exact match against the eight words, with no prefix matching or case folding.
bool isLifeAction(std::string_view word) noexcept {
    return std::find(kLifeActions.begin(), kLifeActions.end(), word) != kLifeActions.end();
}

// Every failure in this file takes this form: the command's prefix, the printable message and one
// line end.
std::string batchesError(const std::string& message) {
    // Register errors may carry the location as the environment gave it.
    return "cardgen-cli batches: " + printableText(message) + "\n";
}

// Checks that each given option belongs to this action and returns the first offender in the
// list's order; for example, `lock 3 --since 5` gives "--since belongs to changes".
std::optional<std::string> lifeOptionsProblem(std::string_view action, const BatchLifeRequest& request) {
    const BatchLifeOptions& options = request.options;
    // Yields a message only when the option was given and this action does not own it.
    const auto belongs = [&](bool given, std::string_view option, bool here, std::string_view owner) {
        return given && !here ? std::optional<std::string>(std::string(option) + " belongs to " + std::string(owner))
                              : std::nullopt;
    };
    // The four verbs plus valid-until, the actions that may take --reason.
    const bool batchAction = actionNamed(action).has_value() || action == "valid-until";
    for (const std::optional<std::string>& problem :
         {belongs(options.cards.has_value(), "--cards", action == "lock" || action == "unlock", "lock and unlock"),
          belongs(options.expect.has_value() || options.head, options.head ? "--head" : "--expect", action == "audit",
                  "audit"),
          belongs(options.since.has_value(), "--since", action == "changes", "changes"),
          belongs(options.output.has_value(), "-o", action == "changes", "changes"),
          belongs(options.format.has_value(), "--format", action == "changes", "changes"),
          belongs(options.key.has_value(), "--key", action == "changes", "changes"),
          belongs(request.reason.has_value(), "--reason", batchAction, "void and the changes of a batch's state"),
          belongs(request.json, "--json", action == "state" || action == "list" || action == "show",
                  "list, show and state")}) {
        if (problem) {
            return problem;
        }
    }
    return std::nullopt;
}

std::optional<std::string> lifeRequestProblem(const BatchLifeRequest& request) {
    // at(0) throws std::out_of_range on a request with no words, so the request must name the
    // action.
    const std::string action(request.words.at(0));
    const BatchLifeOptions& options = request.options;
    const std::size_t operands = request.words.size() - 1;
    if (std::optional<std::string> problem = lifeOptionsProblem(action, request)) {
        return problem;
    }
    const bool batchAction = actionNamed(action).has_value() || action == "valid-until";
    if (batchAction) {
        // valid-until takes an id and a date, the other batch actions an id alone: `lock 3`
        // passes, while `lock` gets "lock takes one batch id".
        const std::size_t wanted = action == "valid-until" ? 2 : 1;
        if (operands != wanted) {
            return action + (wanted == 1 ? " takes one batch id" : " takes a batch id and a date (YYYY-MM-DD)");
        }
        const std::optional<std::int64_t> id = positive(request.words[1]);
        // positive lets 0 through, so 0 is refused here.
        if (!id || *id < 1) {
            return inQuotes(request.words[1]) + " is not a batch id";
        }
        if (action == "valid-until" && !isCalendarDate(request.words[2])) {
            return inQuotes(request.words[2]) + " is not a date: give YYYY-MM-DD";
        }
    }
    // Lock and unlock need a non-empty reason; deliver, activate and valid-until do not.
    if ((action == "lock" || action == "unlock") && (!request.reason || request.reason->empty())) {
        return action + " needs --reason TEXT: say why";
    }
    // Checked for every action that may carry --reason, since the options check has already
    // refused the option everywhere else.
    if (request.reason && hasControlByte(*request.reason)) {
        return "--reason may not hold control bytes such as a line end";
    }
    if (options.cards && !cardSpanOfOption(*options.cards)) {
        return "--cards takes FIRST-LAST: two card numbers of one length, as the lines write them, around a dash";
    }
    if (action == "state" && operands != 1) {
        return "state takes one card number";
    }
    if ((action == "audit" || action == "changes") && operands != 0) {
        return action + " takes no batch id";
    }
    // Checked before the --head clash below, so a bad --expect given beside --head reports its
    // form first.
    if (options.expect && !keptEventOfOption(*options.expect)) {
        return "--expect takes SEQ:HASH as audit --head prints it";
    }
    if (options.head && options.expect) {
        return "--head and --expect go one at a time";
    }
    if (action == "changes") {
        if (!options.output) {
            return "changes needs -o FILE";
        }
        // 0 passes here and means every event.
        if (options.since && !positive(*options.since)) {
            return "--since takes an event's sequence number (0 for all)";
        }
        if (options.format && *options.format != "csv" && *options.format != "jsonl") {
            return "--format takes csv or jsonl";
        }
    }
    return std::nullopt;
}

CommandOutput runLifeAction(BatchRegister& reg, const BatchLifeRequest& request, const Actor& actor) {
    // A BatchLife is built afresh over reg for each call.
    BatchLife life(reg);
    const std::string action(request.words[0]);
    if (action == "state") {
        return cardState(life, std::string(request.words[1]), request.json);
    }
    if (action == "audit") {
        return audit(life, request.options);
    }
    if (action == "changes") {
        return changes(life, request.options);
    }
    // Dereferenced without a check: any batch action that reaches here holds a valid id once it
    // has passed lifeRequestProblem.
    const std::int64_t id = *positive(request.words[1]);
    const std::string batch = "batch " + std::to_string(id);
    const std::string reason = request.reason.value_or("");
    if (action == "valid-until") {
        const std::string date(request.words[2]);
        return changeOutcome(life.setValidUntil(id, date, reason, actor), id, batch + " is valid until " + date);
    }
    const BatchAction verb = *actionNamed(action);
    std::optional<CardSpan> cards;
    if (request.options.cards) {
        cards = cardSpanOfOption(*request.options.cards);
    }
    const std::optional<LifeChange> change = life.change(id, verb, cards, reason, actor);
    // The last branch covers Unlock, which is reported as active, like Activate.
    const std::string done = verb == BatchAction::Deliver ? "delivered" : verb == BatchAction::Activate ? "active"
                                                                      : verb == BatchAction::Lock       ? "locked"
                                                                                                        : "active";
    // The span is named as it was typed on the command line, not in its GBK form.
    const std::string what = cards ? "cards " + *request.options.cards + " of " + batch + " are " + done
                                   : batch + " is " + done;
    return changeOutcome(change, id, what);
}

} // namespace cardgen
