#include "cli/BatchesCommand.h"

#include "cli/BatchText.h"
#include "cli/OptionTable.h"
#include "cli/RegisterOption.h"
#include "register/BatchRegister.h"
#include "platform/ProcessMark.h"
#include "register/RegisterError.h"
#include "text/PrintableText.h"

#include <charconv>
#include <optional>

namespace cardgen {

namespace {

// The option lines go at {options}.
constexpr std::string_view kHelp = R"(Usage: cardgen-cli batches [show ID | void ID --reason TEXT] [options]
Lists the register of issued batches, shows one batch, or marks one void so that
its card numbers may be issued again (the batch stays in the register). A batch
still held by a run that is writing it on this host is voided only with --force;
that run then fails and does not put its list in place.

{options}
Exit status: 0 done, 1 the register could not be used, there is none, or the
batch is void already or held by a live run, 2 bad options or no such batch.
)";

constexpr int kFailed = 1;
constexpr int kBadInput = 2;

struct BatchesRequest {
    std::string action = "list";
    std::optional<std::int64_t> id;
    std::optional<std::string> reason;
    std::optional<std::string> registerOption;
    bool json = false;
    bool force = false;
    bool help = false;
    std::vector<std::string_view> words; // the action and its batch id
};

std::string error(const std::string& message) {
    // Register errors may carry the location as the environment gave it.
    return "cardgen-cli batches: " + printableText(message) + "\n";
}

const OptionTable<BatchesRequest>& batchesOptions() {
    using Row = OptionRow<BatchesRequest>;
    static const OptionTable<BatchesRequest> table(
        {
            Row{"--json", "", "", "print JSON instead of a table (list and show)",
                switchOn(&BatchesRequest::json)},
            Row{"--reason", "", "TEXT", "why the batch is void (required by void)",
                keepText(&BatchesRequest::reason)},
            Row{"--force", "", "", "void a batch even while a run on this host writes it",
                switchOn(&BatchesRequest::force)},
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
                return "unknown option " + inQuotes(argument) + " (see batches --help)";
            },
            [](BatchesRequest& request, std::string_view argument) {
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
    const std::vector<std::string_view>& words = request.words;
    if (words.empty()) {
        return std::nullopt;
    }
    request.action = std::string(words[0]);
    if (request.action != "show" && request.action != "void") {
        return "unknown action " + inQuotes(request.action) + ": use show or void (see batches --help)";
    }
    if (words.size() != 2) {
        return request.action + " takes one batch id";
    }
    std::int64_t id = 0;
    const auto [end, failure] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), id);
    if (failure != std::errc() || end != words[1].data() + words[1].size() || id < 1) {
        return inQuotes(words[1]) + " is not a batch id";
    }
    request.id = id;
    if (request.action == "void" && (!request.reason || request.reason->empty())) {
        return "void needs --reason TEXT: say why the batch is withdrawn";
    }
    // Kept for good and shown to others: a control byte could forge a line of what they read.
    if (request.reason) {
        for (const char c : *request.reason) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                return "--reason has the control byte " + byteName(static_cast<unsigned char>(c)) +
                       ", which a reason may not hold";
            }
        }
    }
    if (request.action != "void" && (request.reason || request.force)) {
        return request.reason ? "--reason belongs to void" : "--force belongs to void";
    }
    return std::nullopt;
}

} // namespace

CommandOutput runBatchesCommand(std::span<const std::string_view> args, const RegisterChoice& choice,
                                const Actor& actor) {
    BatchesRequest request;
    if (const std::optional<std::string> problem = parse(args, request)) {
        return {kBadInput, "", error(*problem)};
    }
    if (request.help) {
        return {0, batchesOptions().helpWithOptions(kHelp), ""};
    }
    try {
        const std::unique_ptr<BatchRegister> opened = openRegister(
            choice.forListing(request.registerOption), request.action == "void" ? RegisterUse::Change : RegisterUse::Read);
        BatchRegister& reg = *opened;
        if (request.action == "list") {
            const std::vector<BatchRecord> batches = reg.list();
            return {0, request.json ? batchesJson(batches) : batchTable(batches), ""};
        }
        const std::optional<BatchRecord> batch = reg.find(*request.id);
        if (!batch) {
            return {kBadInput, "", error("no batch " + std::to_string(*request.id) + " in the register " + reg.location())};
        }
        if (request.action == "show") {
            return {0, request.json ? batchJson(*batch) + "\n" : batchDetails(*batch), ""};
        }
        if (batch->state == BatchState::Pending && !request.force && batch->host == actor.host &&
            processMarkAlive(batch->runProcess)) {
            return {kFailed, "",
                    error("batch " + std::to_string(*request.id) + " is held by a run that is still writing it (process " +
                          batch->runProcess.substr(0, batch->runProcess.find(' ')) +
                          " on this host); void it with --force only if that run will not finish")};
        }
        if (!reg.voidBatch(*request.id, *request.reason, actor)) {
            return {kFailed, "", error("batch " + std::to_string(*request.id) + " is void already")};
        }
        return {0, "batch " + std::to_string(*request.id) + " is void; its card numbers may be issued again\n", ""};
    } catch (const RegisterError& failure) {
        return {kFailed, "", error(failure.what())};
    }
}

} // namespace cardgen
