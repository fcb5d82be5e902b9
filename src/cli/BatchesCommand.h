#pragma once

#include "cli/RegisterChoice.h"
#include "register/BatchRecord.h"

#include <span>
#include <string>
#include <string_view>

namespace cardgen {

// What a subcommand gives back for its caller to write out.
struct CommandOutput {
    int status = 0;
    std::string out;
    std::string err; // whole lines, each starting with the program name
};

// `cardgen-cli batches [--json]`, `batches show ID [--json]` and
// `batches void ID --reason TEXT`, each with an optional --register REG; args
// are those after "batches". Without a named register they read the default one.
[[nodiscard]] CommandOutput runBatchesCommand(std::span<const std::string_view> args, const RegisterChoice& choice,
                                              const Actor& actor);

} // namespace cardgen
