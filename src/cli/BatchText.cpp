/*
 * Renders register batch records for the command line, as an aligned table, an indented
 * field-per-line listing, or JSON objects and arrays. Codes, prefixes and card numbers are stored
 * as GBK bytes and pass through displayText to become UTF-8. Text that other programs may have
 * written goes through printableText before it reaches a terminal, and through jsonString for
 * JSON. Password strength figures appear in both the listing and the JSON, but only when
 * strengthOf can work them out from the record.
 */
#include "cli/BatchText.h"

#include "engine/PasswordClass.h"
#include "engine/PasswordStrength.h"
#include "text/Gbk.h"
#include "text/JsonString.h"
#include "text/PrintableText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace cardgen {

namespace {

// Gives the first card of the first block and the last card of the last block. With two blocks
// this reads "A .. B (2 ranges)". A batch with no blocks gives an empty cell.
std::string cardsOf(const BatchRecord& batch) {
    if (batch.blocks.empty()) {
        return "";
    }
    std::string text = displayText(batch.blocks.front().firstCard()) + " .. " + displayText(batch.blocks.back().lastCard());
    if (batch.blocks.size() > 1) {
        text += " (" + std::to_string(batch.blocks.size()) + " ranges)";
    }
    return text;
}

// The state name, followed by ", repeats batch N" when the batch overlaps an earlier batch N.
std::string stateOf(const BatchRecord& batch) {
    std::string text(stateName(batch.state));
    if (batch.overlapBatch) {
        text += ", repeats batch " + std::to_string(*batch.overlapBatch);
    }
    return text;
}

// Display width: a character of the wide scripts takes two columns on a terminal.
std::size_t columns(const std::string& utf8) {
    // Continuation bytes (10xxxxxx) are skipped, so each character is counted once, at its lead
    // byte. Lead bytes of 0xE0 and above begin three- and four-byte sequences, which are counted
    // as two columns. ASCII and two-byte sequences count as one.
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        width += byte >= 0xE0 ? 2 : 1;
    }
    return width;
}

} // namespace

// The stored bytes are wrapped as a TextValue and converted from GBK to UTF-8.
std::string displayText(const std::string& gbk) {
    return utf8FromGbk(TextValue(gbk));
}

// Each stored string is made printable, so a control byte cannot break the one-line summary.
std::string batchSummary(const BatchRecord& batch) {
    return "batch " + std::to_string(batch.id) + " of " + printableText(batch.createdAt) + " by " +
           printableText(batch.user) + " on " + printableText(batch.host);
}

std::string batchTable(const std::vector<BatchRecord>& batches) {
    // The header row takes part in the width pass, so each column is at least as wide as its
    // title.
    std::vector<std::array<std::string, 7>> rows = {{"ID", "CREATED (UTC)", "USER@HOST", "BY", "COUNT", "STATE", "CARD NUMBERS"}};
    for (const BatchRecord& batch : batches) {
        // What another program may have written into the register is shown escaped.
        std::array<std::string, 7> row{std::to_string(batch.id), batch.createdAt, batch.user + "@" + batch.host,
                                       batch.frontEnd, std::to_string(batch.count), stateOf(batch), cardsOf(batch)};
        for (std::string& cell : row) {
            cell = printableText(cell);
        }
        rows.push_back(std::move(row));
    }
    // Each width is the widest cell of its column in display columns, not bytes, so wide
    // characters line up.
    std::array<std::size_t, 7> widths{};
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], columns(row[c]));
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Every width is at least the cell's own width, so this subtraction cannot go below
            // zero.
            const std::string padding(widths[c] - columns(row[c]), ' ');
            // Numbers line up on the right, words on the left.
            line += c == 0 || c == 4 ? padding + row[c] : row[c] + (c + 1 < row.size() ? padding : "");
            line += c + 1 < row.size() ? "  " : "";
        }
        text += line + "\n";
    }
    return text;
}

namespace {

// How hard the batch's passwords are to guess, when the register names their class.
std::optional<PasswordStrength> strengthOf(const BatchRecord& batch) {
    const std::optional<PasswordMode> mode = modeNamed(batch.passwordMode);
    // The result is empty when the stored mode name is not recognised or the length is not
    // positive. Older or foreign records then simply show no strength.
    if (!mode || batch.passwordLength <= 0) {
        return std::nullopt;
    }
    return classStrength(*mode, batch.noLookalikes, batch.passwordLength, batch.count);
}

// std::to_chars without a format writes the shortest text that reads back as the same double, and
// the string ends at the returned pointer.
std::string jsonNumber(double value) {
    std::array<char, 32> text{};
    return std::string(text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr);
}

} // namespace

std::string batchDetails(const BatchRecord& batch) {
    std::string text = "batch " + std::to_string(batch.id) + "\n";
    // Empty values are skipped, so optional fields vanish from the listing. Every name used here
    // is shorter than 18 characters, so each value starts in the same column.
    const auto field = [&](const std::string& name, const std::string& value) {
        if (!value.empty()) {
            text += "  " + name + std::string(18 - name.size(), ' ') + printableText(value) + "\n";
        }
    };
    field("created (UTC)", batch.createdAt);
    field("user", batch.user);
    field("host", batch.host);
    field("made by", batch.frontEnd);
    field("face-value code", displayText(batch.faceValueCode));
    field("batch code", displayText(batch.batchCode));
    field("count", std::to_string(batch.count));
    // Shows, for example, "MODE, 12 characters", and only when a mode is stored.
    field("password", batch.passwordMode.empty() ? "" : batch.passwordMode + ", " + std::to_string(batch.passwordLength) + " characters");
    field("look-alikes", batch.noLookalikes ? "left out" : "");
    field("check character", batch.checkScheme);
    if (batch.file) {
        field("file", batch.file->path);
        field("file size", std::to_string(batch.file->size) + " bytes");
        field("file SHA-256", batch.file->sha256);
    }
    field("state", std::string(stateName(batch.state)));
    field("valid until", batch.validUntil);
    // The voiding time, actor and reason are printed only for void batches.
    if (batch.state == BatchState::Void) {
        field("voided", batch.voidedAt + " by " + batch.voidedBy);
        field("reason", batch.voidReason);
    }
    if (batch.overlapBatch) {
        field("repeats", "batch " + std::to_string(*batch.overlapBatch) + ", first at " + displayText(batch.overlapCard));
    }
    if (const std::optional<PasswordStrength> strength = strengthOf(batch)) {
        // The figures a run prints with --report, indented under the batch.
        const std::string report = formatStrengthReport(*strength, batch.count);
        // The report is split at each newline and every line is indented by two spaces. A last
        // line without a newline is still printed, because npos moves the cursor to the end. An
        // empty report adds nothing.
        for (std::size_t at = 0; at < report.size();) {
            const std::size_t end = report.find('\n', at);
            text += "  " + report.substr(at, end - at) + "\n";
            at = end == std::string::npos ? report.size() : end + 1;
        }
    }
    text += "  ranges\n";
    for (const DigitBlock& block : batch.blocks) {
        text += "    " + displayText(block.firstCard()) + " .. " + displayText(block.lastCard()) + "\n";
    }
    return text;
}

std::string batchJson(const BatchRecord& batch) {
    // Optional strings that are empty (check character, valid until) become JSON null. The other
    // strings are always present, even when empty.
    std::string text = "{\"id\": " + std::to_string(batch.id) + ", \"created\": " + jsonString(batch.createdAt) +
                       ", \"user\": " + jsonString(batch.user) + ", \"host\": " + jsonString(batch.host) +
                       ", \"madeBy\": " + jsonString(batch.frontEnd) + ", \"faceValueCode\": " +
                       jsonString(displayText(batch.faceValueCode)) + ", \"batchCode\": " + jsonString(displayText(batch.batchCode)) +
                       ", \"count\": " + std::to_string(batch.count) + ", \"passwordMode\": " + jsonString(batch.passwordMode) +
                       ", \"passwordLength\": " + std::to_string(batch.passwordLength) +
                       ", \"noLookalikes\": " + (batch.noLookalikes ? "true" : "false") +
                       ", \"checkCharacter\": " + (batch.checkScheme.empty() ? "null" : jsonString(batch.checkScheme)) +
                       ", \"state\": " + jsonString(std::string(stateName(batch.state))) +
                       ", \"validUntil\": " + (batch.validUntil.empty() ? "null" : jsonString(batch.validUntil));
    // Strength, file, void and repeats objects are added only when the record has them, so
    // consumers must treat these keys as optional.
    if (const std::optional<PasswordStrength> strength = strengthOf(batch)) {
        text += ", \"strength\": {\"bits\": " + jsonNumber(strength->bits) +
                ", \"possiblePasswordsLog2\": " + jsonNumber(strength->spaceLog2) +
                ", \"expectedRepeats\": " + jsonNumber(strength->expectedRepeats) +
                ", \"oneGuessChance\": " + jsonNumber(strength->oneGuessChance) + "}";
    }
    if (batch.file) {
        text += ", \"file\": {\"path\": " + jsonString(batch.file->path) + ", \"size\": " + std::to_string(batch.file->size) +
                ", \"sha256\": " + jsonString(batch.file->sha256) + "}";
    }
    if (batch.state == BatchState::Void) {
        text += ", \"void\": {\"reason\": " + jsonString(batch.voidReason) + ", \"by\": " + jsonString(batch.voidedBy) +
                ", \"at\": " + jsonString(batch.voidedAt) + "}";
    }
    if (batch.overlapBatch) {
        text += ", \"repeats\": {\"batch\": " + std::to_string(*batch.overlapBatch) +
                ", \"firstCard\": " + jsonString(displayText(batch.overlapCard)) + "}";
    }
    // The ranges key is left out entirely when there are no blocks. The prefix is converted from
    // GBK, while first and last are written from low and high as stored.
    if (!batch.blocks.empty()) {
        text += ", \"ranges\": [";
        for (std::size_t i = 0; i < batch.blocks.size(); ++i) {
            const DigitBlock& block = batch.blocks[i];
            text += (i > 0 ? ", " : "") + std::string("{\"prefix\": ") + jsonString(displayText(block.stem)) +
                    ", \"width\": " + std::to_string(block.digits()) + ", \"first\": " + jsonString(block.low) +
                    ", \"last\": " + jsonString(block.high) + "}";
        }
        text += "]";
    }
    return text + "}";
}

// Elements are separated by ",\n " so each batch sits on its own line. No batches gives "[]\n".
std::string batchesJson(const std::vector<BatchRecord>& batches) {
    std::string text = "[";
    for (std::size_t i = 0; i < batches.size(); ++i) {
        text += (i > 0 ? ",\n " : "") + batchJson(batches[i]);
    }
    return text + "]\n";
}

} // namespace cardgen
