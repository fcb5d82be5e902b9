/*
 * Dispatches on the first argument: keygen, verify and batches get the arguments after their name.
 * Anything else, no arguments included, goes whole to the generate run.
 */
#include "cli/CommandLine.h"

#include "cli/BatchesCommand.h"
#include "cli/GenerateCommand.h"
#include "cli/KeygenCommand.h"
#include "cli/VerifyCommand.h"

#include <string>

namespace cardgen {

int runCommandLine(std::span<const std::string_view> args, CliEnvironment& environment) {
    if (!args.empty() && args[0] == "keygen") {
        return runKeygen(args.subspan(1), environment);
    }
    if (!args.empty() && args[0] == "verify") {
        return runVerify(args.subspan(1), environment);
    }
    if (!args.empty() && args[0] == "batches") {
        const CommandOutput output =
            runBatchesCommand(args.subspan(1), environment.registers, Actor::ofThisProcess());
        FileSystem& fileSystem = *environment.fileSystem;
        (void)writeAll(fileSystem, environment.errorFd, output.err);
        // A batches run that ended as done becomes status 1 when its output could not be written
        // whole. Any other status stands, and the result of writing the error text is ignored.
        return writeAll(fileSystem, environment.outputFd, output.out).written() ||
                       output.status != exitStatus::kDone
                   ? output.status
                   : exitStatus::kFailed;
    }
    return runGenerate(args, environment);
}

} // namespace cardgen
