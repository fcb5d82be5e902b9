/*
 * Runs the keygen subcommand. It reads the arguments through a one-row option table, then prints
 * either the help or a usage error. It checks that the system random source exists, creates the
 * key file through the environment's file system, and reports the result on the output or error
 * descriptor. Bad usage and an existing file give kBadInput (2); a missing random source or a
 * failed write gives kFailed (1).
 */
#include "cli/KeygenCommand.h"

#include "cli/CommandLine.h"
#include "cli/OptionTable.h"
#include "text/PrintableText.h"
#include "files/KeyFile.h"
#include "platform/SecureBytes.h"

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>

namespace cardgen {

namespace {

// Printed only when -h or --help is the sole argument; any other use of help is treated as bad
// usage.
constexpr std::string_view kHelp =
    R"(Usage: cardgen-cli keygen FILE
Writes a new key for hash files: 32 bytes from the system's secure random
generator as 64 lowercase hex digits and a newline, in a new FILE that only
you can read (mode 0600). An existing FILE is never replaced.

Keep the key with the redemption server and away from the lists: with it, the
hash file tells every password.

Exit status: 0 written, 1 the file could not be written or there is no random
source to make a key with, 2 bad usage or FILE exists.
)";

// Filled by parse; file is a view into the caller's args, so it is only valid while those
// arguments live.
struct KeygenRequest {
    std::optional<std::string_view> file;
    bool help = false;
};

// Only -h and --help; any other option is a mistake for a file name.
const OptionTable<KeygenRequest>& keygenOptions() {
    // A function-local static, built on the first call and reused afterwards. Every unknown option
    // gives the same "unknown option" text whatever its name. Each non-option argument is passed
    // to the operand callback, which accepts exactly one non-empty file name.
    static const OptionTable<KeygenRequest> table(
        {
            OptionRow<KeygenRequest>{"--help", "-h", "", "", switchOn(&KeygenRequest::help)},
        },
        OptionWording<KeygenRequest>{
            "a value",
            [](std::string_view, std::string_view) { return std::string("unknown option"); },
            [](KeygenRequest& request, std::string_view argument) {
                // The first non-empty operand is stored. A second operand or an empty one returns
                // a problem, which ends the parse: "keygen a b" keeps a, and b fails.
                if (request.file || argument.empty()) {
                    return std::string("not one file name");
                }
                request.file = argument;
                return std::string();
            },
        });
    return table;
}

// The write result is discarded; a failed write of a message leaves nothing further to report.
void say(CliEnvironment& environment, int fd, const std::string& text) {
    (void)writeAll(*environment.fileSystem, fd, text);
}

} // namespace

int runKeygen(std::span<const std::string_view> args, CliEnvironment& environment) {
    KeygenRequest request;
    const bool parsed = keygenOptions().parse(args, request).empty();
    // A size of one means the help switch stood alone. "keygen --help k.key" parses cleanly but
    // falls through to the usage error below.
    if (parsed && request.help && args.size() == 1) {
        say(environment, environment.outputFd, std::string(kHelp));
        return exitStatus::kDone;
    }
    // Help and a file, or anything but one file, is the same mistake.
    if (!parsed || request.help || !request.file) {
        say(environment, environment.errorFd,
            "cardgen-cli: keygen takes one file name (see keygen --help)\n");
        return exitStatus::kBadInput;
    }
    // Copied because the later calls need an owned string; shown is the quoted form used in every
    // message.
    const std::string path(*request.file);
    const std::string shown = inQuotes(path);
    try {
        // The random source is checked before any file is created, so its absence is reported as
        // status 1 ahead of any file work.
        requireSystemGenerator();
    } catch (const std::runtime_error& error) {
        say(environment, environment.errorFd, "cardgen-cli: " + std::string(error.what()) + "\n");
        return exitStatus::kFailed;
    }
    const FileWriteResult result = createKeyFile(*environment.fileSystem, path);
    // Tested before written() so that an existing file counts as a usage mistake (2) rather than a
    // write failure (1).
    if (result.error == EEXIST) {
        say(environment, environment.errorFd,
            "cardgen-cli: " + shown +
                " exists already; keygen never replaces a file, since every hash file " +
                "made with the old key would be lost with it\n");
        return exitStatus::kBadInput;
    }
    if (!result.written()) {
        say(environment, environment.errorFd,
            "cardgen-cli: cannot write key file " + shown + ": " + printableText(result.reason()) + "\n");
        return exitStatus::kFailed;
    }
    say(environment, environment.outputFd, "new key in " + shown + ", readable by you only\n");
    return exitStatus::kDone;
}

} // namespace cardgen
