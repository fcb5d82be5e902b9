/*
 * Parses the readability options of the command line and checks a batch against the chosen
 * check-character scheme. findReadabilityOption looks a spelled name up in a fixed table, and
 * applyReadabilityOption then sets the matching field of ReadabilityOptions, turning a
 * --check-char value into a scheme through a second table. checkCharacterRefusal runs once the
 * options are set: it formats the first line's sequence part, asks findUnprotectedCharacter which
 * part holds a character the scheme cannot take, and turns the answer into a one-line message in
 * UTF-8.
 */
#include "cli/ReadabilityOptions.h"

#include "cli/CliOptions.h"
#include "engine/CardNumber.h"
#include "engine/UnprotectedCharacter.h"
#include "text/Gbk.h"

#include <array>
#include <utility>

namespace cardgen {

namespace {

// Only --check-char takes a value, and applyReadabilityOption reads the value only for it.
constexpr std::array<ReadabilityOption, 3> kOptions{{
    {"--no-lookalikes", false},
    {"--check-char", true},
    {"--report", false},
}};

// The parser and checkSchemeName both read this table, so a scheme added here is accepted and
// named, though the refusal text below spells the names out by hand.
constexpr std::array<std::pair<std::string_view, CheckScheme>, 3> kSchemes{{
    {"iso7064", CheckScheme::Iso7064Mod37_36},
    {"luhn", CheckScheme::Luhn},
    {"damm", CheckScheme::Damm},
}};

} // namespace

const ReadabilityOption* findReadabilityOption(std::string_view name) noexcept {
    for (const ReadabilityOption& option : kOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

std::string applyReadabilityOption(const ReadabilityOption& option, std::optional<std::string_view> value,
                                   ReadabilityOptions& target) {
    if (option.name == "--no-lookalikes") {
        target.noLookalikes = true;
    } else if (option.name == "--report") {
        target.report = true;
    } else {
        // Anything other than --no-lookalikes or --report lands here as --check-char. An empty
        // optional compares unequal to every name, so a missing value falls through to the error
        // and shows as ''.
        for (const auto& [name, scheme] : kSchemes) {
            if (name == value) {
                target.checkScheme = scheme;
                return {};
            }
        }
        return "unknown --check-char '" + std::string(value.value_or("")) + "' (use iso7064, luhn or damm)";
    }
    return {};
}

std::string checkCharacterRefusal(const ReadabilityOptions& options, const TextValue& faceValueCode,
                                  const TextValue& batchCode, const TextValue& sequenceText) {
    if (!options.checkScheme) {
        return {};
    }
    const CheckScheme scheme = *options.checkScheme;
    // The first line's running number is the only one that can be negative.
    const TextValue sequencePart = formatSequence(sequenceText, 1);
    const std::optional<UnprotectedCharacter> found =
        findUnprotectedCharacter(scheme, faceValueCode.bytes(), batchCode.bytes(), sequencePart.bytes());
    if (!found) {
        return {};
    }
    // Any part other than the first two is quoted as the formatted sequence part, not the raw
    // sequenceText.
    const TextValue& part = found->part == CardNumberPart::FaceValueCode ? faceValueCode
                            : found->part == CardNumberPart::BatchCode   ? batchCode
                                                                         : sequencePart;
    // ISO 7064 mod 37,36 is described as taking letters and digits, Luhn and Damm digits only.
    return "--check-char " + std::string(checkSchemeName(scheme)) + " takes card numbers of " +
           (scheme == CheckScheme::Iso7064Mod37_36 ? "letters and digits" : "digits") + " alone, but the " +
           std::string(cardNumberPartName(found->part)) + " '" + utf8FromGbk(part) + "' holds '" +
           utf8FromGbk(TextValue::fromTrustedBytes(found->character)) + "'";
}

// A linear search of kSchemes; "unknown" comes back only for a value the table lacks.
std::string_view checkSchemeName(CheckScheme scheme) noexcept {
    for (const auto& [name, value] : kSchemes) {
        if (value == scheme) {
            return name;
        }
    }
    return "unknown";
}

} // namespace cardgen
