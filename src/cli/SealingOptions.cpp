/*
 * Validates the sealing options: setSplitEvery parses --split-every alone, and check tests the
 * options together once -o and the format are known.
 */
#include "cli/SealingOptions.h"

#include "text/PrintableText.h"

#include <charconv>
#include <limits>

namespace cardgen {

std::string SealingOptions::setSplitEvery(std::string_view value) {
    std::int32_t lines = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), lines);
    // from_chars stops at the first non-digit, so end must reach the value's end: "10x", " 10",
    // "0", "-3" and values past int32 are all refused.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || lines < 1) {
        return "--split-every must be a whole number of lines from 1 to " +
               std::to_string(std::numeric_limits<std::int32_t>::max()) + ", not " + inQuotes(value);
    }
    splitEvery = lines;
    return {};
}

std::string SealingOptions::check(const std::optional<std::filesystem::path>& outputPath, bool pdf) const {
    // The rules are tried in order and the first that fails gives the message, so a PDF run with
    // --manifest and no -o hears about the format, not the missing file.
    if (pdf && (manifestPath || splitEvery > 0)) {
        return std::string(manifestPath ? "--manifest" : "--split-every") +
               " counts lines of a list; --format pdf makes pages of cards";
    }
    if (signer && !encrypts() && !manifestPath) {
        return "--sign-with signs the encrypted list (--encrypt-to) or the manifest (--manifest); give one of them";
    }
    if (!outputPath && (manifestPath || splitEvery > 0)) {
        return std::string(manifestPath ? "--manifest" : "--split-every") +
               " needs -o FILE: it names the files it writes";
    }
    if (manifestPath && outputPath && *manifestPath == *outputPath) {
        return "--manifest and -o name the same file";
    }
    return {};
}

} // namespace cardgen
