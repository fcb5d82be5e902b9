#pragma once

#include <optional>
#include <string>

namespace cardgen {

// Where the command line finds the register; tests hand in their own.
struct RegisterChoice {
    // CARDGEN_REGISTER, when set.
    std::optional<std::string> variable;
    // The file used by the window and by `batches` when no register is named.
    std::string defaultPath;

    // The register a generating run reserves in: --register, else the variable,
    // else none (a throwaway list).
    [[nodiscard]] std::optional<std::string> forRun(const std::optional<std::string>& option) const;
    // The register `batches` reads: the named one, else the default file.
    [[nodiscard]] std::string forListing(const std::optional<std::string>& option) const;

    [[nodiscard]] static RegisterChoice ofThisProcess();
};

} // namespace cardgen
