#include "cli/CliOptions.h"

#include "cli/PrintableText.h"
#include "cli/ReadabilityOptions.h"
#include "engine/PasswordClass.h"
#include "text/Gbk.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

namespace cardgen {

namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMaxLength = 1024;
// The running number is a 32-bit number: a larger start would wrap round.
constexpr std::int64_t kMaxStart = std::numeric_limits<std::int32_t>::max();


// An argument as a message shows it: quoted, its control bytes escaped.
std::string quoted(std::string_view text) {
    return "'" + printableText(text) + "'";
}

bool allDigits(std::string_view text) noexcept {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Why a code cannot be part of a card number, or empty: a control byte would break
// or forge a line, and two spaces are what parts a card number from its password.
std::string codeProblem(std::string_view code) {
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
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

class Parser {
public:
    explicit Parser(std::span<const std::string_view> args) : args_(args) {}

    CliParseResult run() {
        while (index_ < args_.size() && result_.ok()) {
            step(args_[index_++]);
        }
        if (result_.ok()) {
            checkCodesMeet();
        }
        if (result_.ok()) {
            fail(result_.options.listFile.check(result_.options.outputPath));
        }
        return std::move(result_);
    }

private:
    void step(std::string_view arg) {
        if (arg.starts_with("-o")) {
            // "-o FILE" or "-oFILE".
            withValue("-o", arg.size() > 2 ? std::optional(arg.substr(2)) : std::nullopt,
                      [this](std::string_view value) { output("-o", value); });
            return;
        }
        if (!arg.starts_with("--")) {
            if (arg == "-h") {
                result_.options.help = true;
                return;
            }
            fail(arg.starts_with("-") && arg.size() > 1
                     ? "unknown option " + quoted(arg) + " (see --help)"
                     : "unexpected argument " + quoted(arg) + " (see --help)");
            return;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }

        if (name == "--help" || name == "--version" || name == "--unique") {
            if (inlineValue) {
                fail("option " + std::string(name) + " takes no value");
            } else if (name == "--help") {
                result_.options.help = true;
            } else if (name == "--version") {
                result_.options.version = true;
            } else {
                result_.options.unique = true;
            }
            return;
        }
        if (const ReadabilityOption* option = findReadabilityOption(name)) {
            readability(*option, inlineValue);
            return;
        }
        GenerationSettings& settings = result_.options.settings;
        if (name == "--face") {
            withValue(name, inlineValue, [&](std::string_view v) { code(name, v, settings.faceValueCode); });
        } else if (name == "--batch") {
            withValue(name, inlineValue, [&](std::string_view v) { code(name, v, settings.batchCode); });
        } else if (name == "--start") {
            withValue(name, inlineValue, [&](std::string_view v) { start(v); });
        } else if (name == "--mode") {
            withValue(name, inlineValue, [&](std::string_view v) { mode(v); });
        } else if (name == "--length") {
            withValue(name, inlineValue,
                      [&](std::string_view v) { number(name, v, 1, kMaxLength, settings.passwordLength); });
        } else if (name == "--count") {
            withValue(name, inlineValue,
                      [&](std::string_view v) { number(name, v, 0, kMaxCount, settings.count); });
        } else if (ListFileOptions::takes(name)) {
            withValue(name, inlineValue,
                      [&](std::string_view v) { fail(result_.options.listFile.set(name, v)); });
        } else if (name == "--output") {
            withValue(name, inlineValue, [&](std::string_view v) { output(name, v); });
        } else if (name == "--register") {
            withValue(name, inlineValue, [&](std::string_view v) { result_.options.registerLocation = std::string(v); });
        } else {
            fail("unknown option " + quoted(name) + " (see --help)");
        }
    }

    // The value after '=', else the next argument.
    template <typename Use>
    void withValue(std::string_view name, std::optional<std::string_view> inlineValue, Use use) {
        if (inlineValue) {
            use(*inlineValue);
        } else if (index_ < args_.size()) {
            use(args_[index_++]);
        } else {
            fail("option " + std::string(name) + " needs a value");
        }
    }

    void readability(const ReadabilityOption& option, std::optional<std::string_view> inlineValue) {
        const auto apply = [&](std::optional<std::string_view> value) {
            if (std::string problem = applyReadabilityOption(option, value, result_.options.readability);
                !problem.empty()) {
                fail(std::move(problem));
            }
        };
        if (option.takesValue) {
            withValue(option.name, inlineValue, [&](std::string_view value) { apply(value); });
        } else if (inlineValue) {
            fail("option " + std::string(option.name) + " takes no value");
        } else {
            apply(std::nullopt);
        }
    }

    void code(std::string_view name, std::string_view value, TextValue& target) {
        if (const std::string problem = codeProblem(value); !problem.empty()) {
            fail(std::string(name) + " " + quoted(value) + " " + problem);
            return;
        }
        std::optional<TextValue> gbk = gbkFromUtf8(value);
        if (!gbk) {
            fail(std::string(name) + " " + quoted(value) +
                 " has a character that cannot be written in GBK (arguments are read as UTF-8)");
            return;
        }
        target = std::move(*gbk);
    }

    // Digits only, so that a batch's card numbers are the ones the user counted on.
    void start(std::string_view value) {
        if (!allDigits(value) || !wholeNumber(value, 0, kMaxStart)) {
            fail("--start must be digits only, a number from 0 to " + std::to_string(kMaxStart) + ", not " +
                 quoted(value));
            return;
        }
        result_.options.settings.sequenceText = TextValue(value);
    }

    // Each code may be sound and their join still hold two spaces in a row.
    void checkCodesMeet() {
        const GenerationSettings& settings = result_.options.settings;
        const std::string joined =
            std::string(settings.faceValueCode.bytes()) + std::string(settings.batchCode.bytes());
        if (joined.find("  ") != std::string::npos) {
            fail("--face and --batch together have two spaces in a row, which part a card number from its "
                 "password");
        }
    }

    void mode(std::string_view value) {
        if (const std::optional<PasswordMode> named = modeNamed(value)) {
            result_.options.settings.passwordMode = *named;
            return;
        }
        fail("unknown --mode " + quoted(value) +
             " (use digits, lower, upper, mixed, digits-lower or digits-upper)");
    }

    void number(std::string_view name, std::string_view value, std::int64_t min, std::int64_t max,
                std::int32_t& target) {
        const std::optional<std::int64_t> parsed = wholeNumber(value, min, max);
        if (!parsed) {
            fail(std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
                 std::to_string(max) + ", not " + quoted(value));
            return;
        }
        target = static_cast<std::int32_t>(*parsed);
    }

    void output(std::string_view name, std::string_view value) {
        if (value.empty()) {
            fail("option " + std::string(name) + " needs a file name");
        } else if (value == "-") {
            result_.options.outputPath.reset();
        } else {
            result_.options.outputPath = std::filesystem::path(value);
        }
    }

    void fail(std::string message) { result_.error = std::move(message); }

    std::span<const std::string_view> args_;
    std::size_t index_ = 0;
    CliParseResult result_;
};

} // namespace

CliParseResult parseCliOptions(std::span<const std::string_view> args) {
    return Parser(args).run();
}

} // namespace cardgen
