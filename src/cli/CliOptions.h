#pragma once

#include "cli/ListFileOptions.h"
#include "cli/SheetOptions.h"
#include "cli/SealingOptions.h"
#include "engine/BatchDescription.h"
#include "engine/PasswordClass.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cardgen {

// What the command line asks for; every field starts as the window's default.
struct CliOptions {
    BatchDescription batch = startingDescription();
    bool unique = false;
    // Threads that make the lines; 0: one per core the process may run on.
    std::int32_t threads = 0;
    // The strength report even when standard error is no terminal.
    bool report = false;
    // Nothing: standard output.
    std::optional<std::filesystem::path> outputPath;
    ListFileOptions listFile;
    SheetOptions sheet;
    SealingOptions sealing;
    // --register: a file path or a postgresql:// URI; wins over CARDGEN_REGISTER.
    std::optional<std::string> registerLocation;
    // --valid-until: the batch's last day (YYYY-MM-DD, UTC), recorded in the register.
    std::optional<std::string> validUntil;
    bool help = false;
    bool version = false;
};

struct CliParseResult {
    CliOptions options;
    // The first problem found, one line without the program name; empty when none.
    std::string error;

    [[nodiscard]] bool ok() const noexcept { return error.empty(); }
};

// Reads the arguments after the program name. Options take their value as
// "--count 100" or "--count=100" ("-o FILE" or "-oFILE"); the last of a repeated
// option wins. Codes are read as UTF-8 and kept as GBK bytes.
[[nodiscard]] CliParseResult parseCliOptions(std::span<const std::string_view> args);

// text with its "{options}" mark replaced by the option lines, from the table that reads them.
[[nodiscard]] std::string cliOptionsHelp(std::string_view text);

} // namespace cardgen
