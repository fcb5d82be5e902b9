#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cardgen {

// How a generating run seals its list for the print house: encrypted to their
// keys, signed, cut into parts, and described by a manifest.
struct SealingOptions {
    std::vector<std::string> recipients; // --encrypt-to, each a key file or a key of the keyring
    std::optional<std::string> signer;   // --sign-with
    std::optional<std::filesystem::path> manifestPath;
    std::int32_t splitEvery = 0; // lines a part; 0: one file

    [[nodiscard]] bool encrypts() const noexcept { return !recipients.empty(); }

    // --split-every by its value; gives what is wrong with it, or empty.
    [[nodiscard]] std::string setSplitEvery(std::string_view value);
    // What is wrong with the options taken together, or empty; outputPath is -o's file, pdf
    // whether the list is a sheet of cards rather than lines.
    [[nodiscard]] std::string check(const std::optional<std::filesystem::path>& outputPath, bool pdf) const;
};

} // namespace cardgen
