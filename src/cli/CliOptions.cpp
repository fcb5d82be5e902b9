/*
 * Parses the generating command's options into CliOptions through one table whose rows give each
 * option's spelling, value name, help text and a setter. Each setter writes its field and returns
 * an error line, empty on success. parseCliOptions then runs cross-option checks in a fixed order,
 * each only when every earlier step passed, so the first problem found is the one reported.
 * cliOptionsHelp builds its text from the same table, so the options and defaults listed are the
 * ones parsed.
 */
#include "cli/CliOptions.h"

#include "cli/BatchLifeActions.h"
#include "cli/OptionTable.h"
#include "cli/RegisterOption.h"
#include "register/BatchLife.h"
#include "text/CivilDate.h"
#include "text/PrintableText.h"
#include "cli/PasswordClassHelp.h"
#include "engine/CheckCharacter.h"
#include "engine/PasswordClass.h"
#include "text/Gbk.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

namespace cardgen {

namespace {

// The count is stored in a 32-bit field, so it stops at that field's largest value.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMaxLength = 1024;
constexpr std::int64_t kMaxThreads = 256;
// The running number is a 32-bit number: a larger start would wrap round.
constexpr std::int64_t kMaxStart = std::numeric_limits<std::int32_t>::max();


// Empty text is not all digits.
bool allDigits(std::string_view text) noexcept {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Why a code cannot be part of a card number, or empty: a control byte would break
// or forge a line, and two spaces are what parts a card number from its password.
std::string codeProblem(std::string_view code) {
    // Bytes from 0x80 up pass, so UTF-8 characters beyond ASCII reach the GBK conversion; tab and
    // newline are caught as control bytes.
    for (const char c : code) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return "has the control byte " + byteName(byte) + ", which cannot be part of a card number";
        }
    }
    if (code.find("  ") != std::string_view::npos) {
        return "has two spaces in a row, which part a card number from its password";
    }
    return {};
}

// Plain decimal digits with an optional sign, within min..max.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t min, std::int64_t max) {
    // from_chars takes a '-' but not a '+', so a leading '+' is stripped here. "+-5" would then
    // parse as -5, so it is refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number. "12x", a text left empty after the sign, values outside
    // min..max and values beyond 64 bits all give nothing. For example, "+12" with range 0..100
    // gives 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

// A code as a card number takes it: sound bytes, kept as GBK.
std::string setCode(std::string_view name, std::string_view value, TextValue& target) {
    // The UTF-8 argument is checked before conversion, and on any refusal target keeps its earlier
    // value.
    if (const std::string problem = codeProblem(value); !problem.empty()) {
        return std::string(name) + " " + inQuotes(value) + " " + problem;
    }
    std::optional<TextValue> gbk = gbkFromUtf8(value);
    if (!gbk) {
        return std::string(name) + " " + inQuotes(value) +
               " has a character that cannot be written in GBK (arguments are read as UTF-8)";
    }
    target = std::move(*gbk);
    return {};
}

// Digits only, so that a batch's card numbers are the ones the user counted on.
std::string setStart(std::string_view value, TextValue& target) {
    // allDigits refuses the signs that wholeNumber would take, so "+5" and "-0" fail. Leading
    // zeros pass: "0007" is 7, with a width of four.
    if (!allDigits(value) || !wholeNumber(value, 0, kMaxStart)) {
        return "--start must be digits only, a number from 0 to " + std::to_string(kMaxStart) + ", not " +
               inQuotes(value);
    }
    // Kept as the text given rather than the number, so the leading zeros that set the width
    // survive.
    target = TextValue(value);
    return {};
}

std::string setMode(std::string_view value, PasswordMode& target) {
    // An unknown name leaves target unchanged.
    if (const std::optional<PasswordMode> named = modeNamed(value)) {
        target = *named;
        return {};
    }
    return "unknown --mode " + inQuotes(value) +
           " (use digits, lower, upper, mixed, digits-lower or digits-upper)";
}

std::string setNumber(std::string_view name, std::string_view value, std::int64_t min, std::int64_t max,
                      std::int32_t& target) {
    const std::optional<std::int64_t> parsed = wholeNumber(value, min, max);
    if (!parsed) {
        return std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
               std::to_string(max) + ", not " + inQuotes(value);
    }
    // The ranges of all three callers lie within 32 bits, so the narrowing keeps the value.
    target = static_cast<std::int32_t>(*parsed);
    return {};
}

std::string setCheckScheme(std::string_view value, std::optional<CheckScheme>& target) {
    if (const std::optional<CheckScheme> scheme = checkSchemeNamed(value)) {
        target = scheme;
        return {};
    }
    return "unknown --check-char '" + std::string(value) + "' (use iso7064, luhn or damm)";
}

// "-" is standard output.
std::string setOutput(std::string_view name, std::string_view value,
                      std::optional<std::filesystem::path>& target) {
    // An empty value is refused rather than read as standard output.
    if (value.empty()) {
        return "option " + std::string(name) + " needs a file name";
    }
    // An empty optional means standard output, so "-" clears any file set before it.
    if (value == "-") {
        target.reset();
    } else {
        target = std::filesystem::path(value);
    }
    return {};
}

std::string setFile(std::string_view name, std::string_view value,
                    std::optional<std::filesystem::path>& target) {
    // Unlike in setOutput, "-" is an ordinary file name here.
    if (value.empty()) {
        return "option " + std::string(name) + " needs a file name";
    }
    target = std::filesystem::path(value);
    return {};
}

// The values of --mode, each with its characters, two spaces in from the description.
std::string withoutLastNewline(std::string text) {
    // Removes at most one trailing newline, so a help text that ends its last line does not leave
    // an empty line in the row.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Built once, on the first call, and shared by parsing and help; the defaults shown in help come
// from startingDescription.
const OptionTable<CliOptions>& generateOptions() {
    using Row = OptionRow<CliOptions>;
    using Value = OptionValue;
    static const BatchDescription defaults = startingDescription();
    static const OptionTable<CliOptions> table(
        {
            Row{"--face", "", "CODE", "face-value code (default " + utf8FromGbk(defaults.faceValueCode) + ")",
                [](CliOptions& o, Value v) { return setCode(v.spelled, v.text, o.batch.faceValueCode); }},
            Row{"--batch", "", "CODE", "batch code (default " + utf8FromGbk(defaults.batchCode) + ")",
                [](CliOptions& o, Value v) { return setCode(v.spelled, v.text, o.batch.batchCode); }},
            Row{"--start", "", "DIGITS",
                "first running number, 0 to " + std::to_string(kMaxStart) +
                    "; its length fixes\nthe width, padded with zeros (default " +
                    utf8FromGbk(defaults.sequenceText) + ")",
                [](CliOptions& o, Value v) { return setStart(v.text, o.batch.sequenceText); }},
            Row{"--mode", "", "MODE",
                "password characters (default " + std::string(modeName(defaults.passwordMode)) +
                    "):" + passwordModesHelp(),
                [](CliOptions& o, Value v) { return setMode(v.text, o.batch.passwordMode); }},
            Row{"--length", "", "N",
                "password length, 1 to " + std::to_string(kMaxLength) + " (default " +
                    std::to_string(defaults.passwordLength) + ")",
                [](CliOptions& o, Value v) {
                    // Length starts at 1, so a password cannot be empty.
                    return setNumber(v.spelled, v.text, 1, kMaxLength, o.batch.passwordLength);
                }},
            Row{"--count", "", "N",
                "number of lines, 0 to " + std::to_string(kMaxCount) + " (default " +
                    std::to_string(defaults.count) + ")",
                [](CliOptions& o, Value v) {
                    // A count of 0 is accepted, giving a run of no lines.
                    return setNumber(v.spelled, v.text, 0, kMaxCount, o.batch.count);
                }},
            Row{"--unique", "", "",
                "no two passwords of the run are equal; keeps about 16 bytes\n"
                "per line in memory (1.6 GB for 100 million lines) and refuses\n"
                "a count above half of all possible passwords",
                switchOn(&CliOptions::unique)},
            Row{"--threads", "", "N",
                "threads that make the lines, 1 to " + std::to_string(kMaxThreads) +
                    " (default: one per core\nthis process may run on); --unique draws the passwords\n"
                    "in turn, --format pdf is made on one thread",
                [](CliOptions& o, Value v) { return setNumber(v.spelled, v.text, 1, kMaxThreads, o.threads); }},
            Row{"--output", "-o", "FILE",
                "write to FILE instead of standard output; the file is\n"
                "replaced whole only when every line is written, readable\n"
                "by its owner alone (see \"Files\" below)",
                [](CliOptions& o, Value v) { return setOutput(v.spelled, v.text, o.outputPath); }},
            Row{"--no-lookalikes", "", "",
                "leave out the characters that are mistaken for one another\n"
                "in print, and draw each one left equally often; per --mode:\n" +
                    withoutLastNewline(lookalikeFreeSetsHelp()),
                [](CliOptions& o, Value) {
                    // A switch: any value is ignored and this row never fails.
                    o.batch.noLookalikes = true;
                    return std::string();
                }},
            Row{"--check-char", "", "SCHEME",
                "end each card number in a check character:\n"
                "  iso7064  ISO/IEC 7064 MOD 37,36, over letters and digits\n"
                "  luhn     Luhn, over card numbers of digits alone\n"
                "  damm     Damm, over card numbers of digits alone",
                [](CliOptions& o, Value v) { return setCheckScheme(v.text, o.batch.checkScheme); }},
            Row{"--report", "", "",
                "show the passwords' strength on standard error (always\n"
                "shown when standard error is a terminal)",
                switchOn(&CliOptions::report)},
            Row{"--format", "", "FORMAT",
                "txt (the window's lines, default), csv (header\n"
                "card_number,password), jsonl (one JSON object a line) or\n"
                "pdf (printable card sheets, see --sheet)",
                [](CliOptions& o, Value v) { return o.listFile.setFormat(v.text); }},
            Row{"--encoding", "", "ENC", "gbk or utf-8 (default gbk for txt, utf-8 otherwise)",
                [](CliOptions& o, Value v) { return o.listFile.setEncoding(v.text); }},
            Row{"--eol", "", "EOL", "crlf or lf (default crlf for txt and csv, lf for jsonl)",
                [](CliOptions& o, Value v) { return o.listFile.setLineEnd(v.text); }},
            Row{"--sheet", "", "NAME",
                "the sheet of --format pdf: each card has the caption, the\n"
                "card number as text and Code 128, the password framed:" + sheetNamesHelp(),
                [](CliOptions& o, Value v) { return o.sheet.setSheet(v.text); }},
            Row{"--caption", "", "TEXT", "a line atop each card of --format pdf (\"面值 100 元\")",
                [](CliOptions& o, Value v) { return o.sheet.setCaption(v.text); }},
            Row{"--qr", "", "",
                "add a QR code of card number and password to each card of\n"
                "--format pdf (off by default: any camera can read it)",
                [](CliOptions& o, Value) { return o.sheet.setQr(); }},
            Row{"--hashes", "", "FILE",
                "also write a hash file for the redemption server: a line\n"
                "naming the list (list_sha256,HEX), a header, then card\n"
                "number, comma, HMAC-SHA256 hex a line; needs -o and --key,\n"
                "both regular files; the list and FILE are made final\n"
                "together",
                [](CliOptions& o, Value v) { return setFile(v.spelled, v.text, o.listFile.hashesPath); }},
            Row{"--key", "", "KEYFILE", "the key for --hashes (cardgen-cli keygen KEYFILE makes one)",
                [](CliOptions& o, Value v) { return setFile(v.spelled, v.text, o.listFile.keyPath); }},
            Row{"--encrypt-to", "", "KEY",
                "encrypt the list to KEY as it is made (may be given more\n"
                "than once): an OpenPGP public key file, or a fingerprint or\n"
                "user id of the keyring (GNUPGHOME); no plaintext is written",
                [](CliOptions& o, Value v) {
                    // Each use appends one recipient. The text is kept before it is tested, and an
                    // empty one returns the error.
                    o.sealing.recipients.emplace_back(v.text);
                    return v.text.empty() ? "option --encrypt-to needs a key" : std::string();
                }},
            Row{"--sign-with", "", "KEY",
                "also sign the encrypted list and the manifest with this\n"
                "secret key of the keyring",
                [](CliOptions& o, Value v) {
                    // A later --sign-with replaces the earlier signer.
                    o.sealing.signer = std::string(v.text);
                    return v.text.empty() ? "option --sign-with needs a key" : std::string();
                }},
            Row{"--manifest", "", "FILE",
                "write a JSON control record of the run: codes, count,\n"
                "ranges, layout and for each file its size and SHA-256; with\n"
                "--sign-with also FILE.asc, its detached signature",
                [](CliOptions& o, Value v) { return setFile(v.spelled, v.text, o.sealing.manifestPath); }},
            Row{"--split-every", "", "N",
                "cut the list into parts of N lines, numbered before the\n"
                "first extension of -o (carton.txt.gpg: carton.0001.txt.gpg,\n"
                "...), each encrypted on its own; all made final together",
                [](CliOptions& o, Value v) { return o.sealing.setSplitEvery(v.text); }},
            Row{"--register", "", "REG",
                "reserve the run's card numbers in the register REG (a file\n"
                "path or a postgresql:// URI; default CARDGEN_REGISTER, else\n"
                "none) before the first line: numbers issued already stop the\n"
                "run with exit status 3 and nothing written",
                keepRegister(&CliOptions::registerLocation)},
            Row{"--valid-until", "", "DATE",
                "record in the register that the batch's cards may be redeemed\n"
                "until the end of DATE (YYYY-MM-DD, UTC; today or later)",
                [](CliOptions& options, OptionValue value) {
                    // Shape and calendar are checked first, so the comparison below only sees a
                    // real date.
                    if (!isCalendarDate(value.text)) {
                        return inQuotes(value.text) + " is not a date: --valid-until takes YYYY-MM-DD";
                    }
                    // Compares as text: fixed-width YYYY-MM-DD strings order as the dates they
                    // name, so today itself passes.
                    if (value.text < utcToday()) {
                        return "--valid-until " + std::string(value.text) + " is past: the batch would never be valid";
                    }
                    options.validUntil = std::string(value.text);
                    return std::string();
                }},
            Row{"--help", "-h", "", "show this help", switchOn(&CliOptions::help)},
            Row{"--version", "", "", "show the version", switchOn(&CliOptions::version)},
        },
        OptionWording<CliOptions>{
            "a value",
            [](std::string_view name, std::string_view) {
                // Builds the refusal for an option the table does not know; the second argument
                // goes unused.
                return "unknown option " + inQuotes(name) + " (see --help)";
            },
            [](CliOptions&, std::string_view argument) {
                // Every plain argument handed here is refused, whatever it holds.
                return "unexpected argument " + inQuotes(argument) + " (see --help)";
            },
        });
    return table;
}

// Each code may be sound and their join still hold two spaces in a row.
std::string codesMeetProblem(const BatchDescription& batch) {
    // Only the face-value and batch codes are joined. For example, "A " and " B" each pass setCode
    // but meet as "A  B".
    const std::string joined =
        std::string(batch.faceValueCode.bytes()) + std::string(batch.batchCode.bytes());
    if (joined.find("  ") != std::string::npos) {
        return "--face and --batch together have two spaces in a row, which part a card number from its "
               "password";
    }
    return {};
}

} // namespace

CliParseResult parseCliOptions(std::span<const std::string_view> args) {
    CliParseResult result;
    // The table's parse reports the first bad option; the checks below run only while the error
    // stays empty.
    result.error = generateOptions().parse(args, result.options);
    if (result.ok()) {
        result.error = codesMeetProblem(result.options.batch);
    }
    if (result.ok()) {
        // The list file's format, encoding, hash and key options are checked against where the
        // output goes.
        result.error = result.options.listFile.check(result.options.outputPath);
    }
    if (result.ok()) {
        // The sheet options are checked against whether the format is pdf.
        result.error = result.options.sheet.check(result.options.listFile.pdf);
    }
    if (result.ok()) {
        // Sealing options are checked last, against both the output path and whether the format is
        // pdf.
        result.error = result.options.sealing.check(result.options.outputPath, result.options.listFile.pdf);
    }
    return result;
}

std::string cliOptionsHelp(std::string_view text) {
    // Help comes from the same static table as parsing, with the given text handed to it.
    return generateOptions().helpWithOptions(text);
}

} // namespace cardgen
