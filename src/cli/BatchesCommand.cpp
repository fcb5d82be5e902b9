/*
 * Runs the `batches` subcommand. It parses the arguments into a BatchesRequest through an option
 * table, checks them, and then opens the register for reading or for change depending on the
 * action. Life-cycle actions are validated and run by the BatchLifeActions functions. list, show
 * and void are handled here. Void goes through BatchLife like the other state changes, but is
 * first refused for a pending batch that a live run on this host is still writing. Problems with
 * the input exit with 2, and register failures or a held batch exit with 1.
 */
#include "cli/BatchesCommand.h"

#include "cli/BatchLifeActions.h"
#include "cli/BatchText.h"
#include "cli/OptionTable.h"
#include "cli/RegisterOption.h"
#include "register/BatchLife.h"
#include "register/BatchRegister.h"
#include "platform/ProcessMark.h"
#include "register/RegisterError.h"
#include "text/PrintableText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace cardgen {

namespace {

// The option lines go at {options}.
constexpr std::string_view kHelp = R"(Usage: cardgen-cli batches [COMMAND] [options]
Lists the register of issued batches, shows one batch, or marks one void so that
its card numbers may be issued again (the batch stays in the register), and
follows a batch's life after issue: issued -> delivered -> active <-> locked,
and void from any state. Every change is an event of a hash-chained log.

Commands:
  show ID                       one batch
  void ID --reason TEXT         withdraw the batch for good
  deliver ID                    the batch was handed over
  activate ID                   its cards may be redeemed (once delivered)
  lock ID [--cards FIRST-LAST] --reason TEXT
                                hold back the batch, or some of its cards
  unlock ID [--cards FIRST-LAST] --reason TEXT
                                let them be redeemed again
  valid-until ID DATE           the batch's last day (YYYY-MM-DD, UTC)
  state CARD                    a card's state, batch, validity and the event
                                that set it
  audit [--head | --expect SEQ:HASH]
                                check the event log's hash chain
  changes [--since SEQ] -o FILE [--format csv|jsonl] [--key KEYFILE]
                                the changes after event SEQ as card-number
                                ranges, for the redemption server

A batch still held by a run that is writing it on this host is voided only with
--force; that run then fails and does not put its list in place. Listing,
showing, state, audit and changes only read the register; none of the actions
makes a register or brings an earlier one up to date.

{options}
Exit status: 0 done (also when the batch or its cards were in the state asked
for already, a void batch voided again among them: nothing changes and no event
is written), 1 the register could not be used (there is none, it is read-only,
or it is of an earlier cardgen), the batch is held by a live run, or the event
log does not hold, 2 bad options, no such batch or card, or a change the
batch's state does not allow (the message names the state).
)";

constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// Deriving from BatchLifeOptions lets the option table store the life options directly. The
// request can then be handed to BatchLifeRequest, which copies only that base part.
struct BatchesRequest : BatchLifeOptions {
    // Stays "list" when no words are given.
    std::string action = "list";
    std::optional<std::int64_t> id;
    std::optional<std::string> reason;
    std::optional<std::string> registerOption;
    bool json = false;
    bool force = false;
    bool help = false;
    // These views point into the caller's args, so they are valid only while args is alive.
    std::vector<std::string_view> words; // the action and its batch id
};

std::string error(const std::string& message) {
    return batchesError(message);
}

const OptionTable<BatchesRequest>& batchesOptions() {
    using Row = OptionRow<BatchesRequest>;
    // Built once on first use and shared by parsing and help.
    static const OptionTable<BatchesRequest> table(
        {
            Row{"--json", "", "", "print JSON instead of a table (list, show and state)",
                switchOn(&BatchesRequest::json)},
            Row{"--reason", "", "TEXT", "why the batch is void (required by void)",
                keepText(&BatchesRequest::reason)},
            Row{"--force", "", "", "void a batch even while a run on this host writes it",
                switchOn(&BatchesRequest::force)},
            Row{"--cards", "", "FIRST-LAST",
                "lock or unlock only these cards of an active batch: card\n"
                "numbers as the lines write them, check character included",
                keepText(&BatchesRequest::cards)},
            Row{"--head", "", "", "audit: print the last event as SEQ:HASH, to keep elsewhere",
                switchOn(&BatchesRequest::head)},
            Row{"--expect", "", "SEQ:HASH", "audit: fail unless the log still holds this event as it was",
                keepText(&BatchesRequest::expect)},
            Row{"--since", "", "SEQ", "changes: the events after this one (default 0: all)",
                keepText(&BatchesRequest::since)},
            Row{"--output", "-o", "FILE", "changes: the state file to write, whole or not at all",
                keepText(&BatchesRequest::output)},
            Row{"--format", "", "csv|jsonl", "changes: the state file's format (default csv)",
                keepText(&BatchesRequest::format)},
            Row{"--key", "", "KEYFILE", "changes: write FILE.mac, HMAC-SHA256 of the file with this key",
                keepText(&BatchesRequest::key)},
            Row{"--register", "", "REG",
                "the register: a file path or a postgresql:// URI; default\n"
                "CARDGEN_REGISTER, else the window's register\n"
                "($XDG_DATA_HOME/cardgen/register.sqlite)",
                keepRegister(&BatchesRequest::registerOption)},
            Row{"--help", "-h", "", "", switchOn(&BatchesRequest::help)},
        },
        OptionWording<BatchesRequest>{
            "a value",
            [](std::string_view, std::string_view argument) {
                // Called for an option the table does not know.
                return "unknown option " + inQuotes(argument) + " (see batches --help)";
            },
            [](BatchesRequest& request, std::string_view argument) {
                // Any word that is not an option is collected in order. The empty string reports
                // no problem.
                request.words.push_back(argument);
                return std::string();
            },
        });
    return table;
}

// Fills request from args; gives the first problem, or nothing.
std::optional<std::string> parse(std::span<const std::string_view> args, BatchesRequest& request) {
    if (std::string problem = batchesOptions().parse(args, request); !problem.empty()) {
        return problem;
    }
    // Kept for good and shown to others: a control byte could forge a line of what they read.
    if (request.reason) {
        for (const char c : *request.reason) {
            // Bytes 0x80 and above pass, so non-ASCII text in a reason is allowed. Only C0
            // controls and DEL are refused.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                return "--reason may not hold control bytes (it holds " + byteName(static_cast<unsigned char>(c)) + ")";
            }
        }
    }
    // --force is checked before the action is known, so it is refused with list, show and the life
    // actions alike.
    if (request.force && (request.words.empty() || request.words[0] != "void")) {
        return "--force belongs to void";
    }
    const std::vector<std::string_view>& words = request.words;
    // This request carries no reason and no JSON flag, so only the words and the life options are
    // checked against list, show or void.
    const BatchLifeRequest life{words, request, std::nullopt, false};
    if (words.empty()) {
        return lifeOptionsProblem("list", life);
    }
    request.action = std::string(words[0]);
    if (isLifeAction(request.action)) {
        // A life action returns here, so the show/void checks below, including "--reason belongs
        // to void", never apply to it.
        return lifeRequestProblem(BatchLifeRequest{words, request, request.reason, request.json});
    }
    if (request.action != "show" && request.action != "void") {
        return "unknown action " + inQuotes(request.action) + " (see batches --help)";
    }
    // Exactly the action and one id, so "show" and "show 3 4" both fail.
    if (words.size() != 2) {
        return request.action + " takes one batch id";
    }
    if (std::optional<std::string> problem = lifeOptionsProblem(request.action, life)) {
        return problem;
    }
    std::int64_t id = 0;
    // Trailing characters ("12x"), out-of-range values, negatives and 0 are all rejected, because
    // ids start at 1.
    const auto [end, failure] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), id);
    if (failure != std::errc() || end != words[1].data() + words[1].size() || id < 1) {
        return inQuotes(words[1]) + " is not a batch id";
    }
    request.id = id;
    // An empty --reason "" counts as missing.
    if (request.action == "void" && (!request.reason || request.reason->empty())) {
        return "void needs --reason TEXT: say why the batch is withdrawn";
    }
    if (request.action != "void" && request.reason) {
        return "--reason belongs to void";
    }
    return std::nullopt;
}

} // namespace

CommandOutput runBatchesCommand(std::span<const std::string_view> args, const RegisterChoice& choice,
                                const Actor& actor) {
    BatchesRequest request;
    // Parse problems go to standard error with exit status 2. Help is looked at only after a clean
    // parse, so a bad option next to --help still fails.
    if (const std::optional<std::string> problem = parse(args, request)) {
        return {kBadInput, "", error(*problem)};
    }
    if (request.help) {
        return {0, batchesOptions().helpWithOptions(kHelp), ""};
    }
    try {
        static constexpr std::array<std::string_view, 5> kReading = {"list", "show", "state", "audit", "changes"};
        // Only the actions named here open the register read-only. void and the state-changing
        // life actions open it for change.
        const bool reads = std::find(kReading.begin(), kReading.end(), request.action) != kReading.end();
        const std::unique_ptr<BatchRegister> opened =
            openRegister(choice.forListing(request.registerOption), reads ? RegisterUse::Read : RegisterUse::Change);
        BatchRegister& reg = *opened;
        if (isLifeAction(request.action)) {
            return runLifeAction(reg, BatchLifeRequest{request.words, request, request.reason, request.json}, actor);
        }
        if (request.action == "list") {
            const std::vector<BatchRecord> batches = reg.list();
            return {0, request.json ? batchesJson(batches) : batchTable(batches), ""};
        }
        // id is always set at this point, because parse fills it for both show and void.
        const std::optional<BatchRecord> batch = reg.find(*request.id);
        if (!batch) {
            return {kBadInput, "", error("no batch " + std::to_string(*request.id) + " in the register " + reg.location())};
        }
        if (request.action == "show") {
            return {0, request.json ? batchJson(*batch) + "\n" : batchDetails(*batch), ""};
        }
        // The guard applies only when the batch is pending, --force is absent, the run was on this
        // host, and its process mark is still alive. A run on another host cannot be checked from
        // here.
        if (batch->state == BatchState::Pending && !request.force && batch->host == actor.host &&
            processMarkAlive(batch->runProcess)) {
            return {kFailed, "",
                    error("batch " + std::to_string(*request.id) + " is held by a run that is still writing it (process " +
                          batch->runProcess.substr(0, batch->runProcess.find(' ')) +
                          " on this host); void it with --force only if that run will not finish")};
        }
        // As for every change of state: voiding a void batch asks for what is, and changes nothing.
        const std::optional<LifeChange> voided =
            BatchLife(reg).change(*request.id, BatchAction::Void, std::nullopt, *request.reason, actor);
        // No result, or an Allowed result, falls through to the success message. NoChange exits 0
        // and prints its message on standard output. Any other kind exits 2 with the message on
        // standard error.
        if (voided && voided->kind != Transition::Kind::Allowed) {
            return {voided->kind == Transition::Kind::NoChange ? 0 : kBadInput,
                    voided->kind == Transition::Kind::NoChange ? printableText(voided->message) + "\n" : "",
                    voided->kind == Transition::Kind::NoChange ? "" : error(voided->message)};
        }
        return {0, "batch " + std::to_string(*request.id) + " is void; its card numbers may be issued again\n", ""};
    } catch (const RegisterError& failure) {
        // Any RegisterError, from opening the register or from a read or write, exits with status
        // 1.
        return {kFailed, "", error(failure.what())};
    }
}

} // namespace cardgen
