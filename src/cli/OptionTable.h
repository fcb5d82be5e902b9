#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// An option's value, and the option's name as it was written ("-o" or "--output").
struct OptionValue {
    std::string_view text;
    std::string_view spelled;
};

// One option of a command: how it is spelled, how --help shows it, what it sets.
template <typename Target> struct OptionRow {
    std::string_view name;      // "--count"
    std::string_view shortName; // "-o", or empty
    std::string_view valueName; // "N"; empty for a switch
    // Beside the name; further lines as shown, less the description column. Empty: not shown.
    std::string help;
    // Sets the value (empty for a switch) into the target; gives the problem, or empty.
    std::function<std::string(Target&, OptionValue value)> set;
};

// A row's set for a switch: the member turns true.
template <typename Target> auto switchOn(bool Target::*member) {
    return [member](Target& target, OptionValue) {
        target.*member = true;
        return std::string();
    };
}

// A row's set that keeps the value as it is written.
template <typename Target> auto keepText(std::optional<std::string> Target::*member) {
    return [member](Target& target, OptionValue value) {
        target.*member = std::string(value.text);
        return std::string();
    };
}

// How a command words what its rows cannot say.
template <typename Target> struct OptionWording {
    // "option --x needs " + this, for a value that is missing.
    std::string_view missingValue;
    // An option no row names: the name before any '=', and the argument whole.
    std::function<std::string(std::string_view name, std::string_view argument)> unknown;
    // An argument that is no option; gives the problem, or empty.
    std::function<std::string(Target&, std::string_view argument)> operand;
};

// A command's options, read from one table: a value as "--count 100" or
// "--count=100" ("-o FILE" or "-oFILE"), the last of a repeated option wins, and
// the first problem ends the reading. The same rows give the lines of --help.
template <typename Target> class OptionTable {
public:
    OptionTable(std::vector<OptionRow<Target>> rows, OptionWording<Target> wording)
        : rows_(std::move(rows)), wording_(std::move(wording)) {}

    // The first problem, one line without the program name; empty when none.
    [[nodiscard]] std::string parse(std::span<const std::string_view> args, Target& target) const {
        for (std::size_t index = 0; index < args.size();) {
            if (std::string problem = step(args, index, target); !problem.empty()) {
                return problem;
            }
        }
        return {};
    }

    // The option lines of --help: the name in a column of 18, the description at column 20.
    [[nodiscard]] std::string help() const {
        std::string text;
        for (const OptionRow<Target>& row : rows_) {
            if (row.help.empty()) {
                continue;
            }
            std::string tag = "  ";
            if (!row.shortName.empty()) {
                tag.append(row.shortName).append(", ");
            }
            tag.append(row.name);
            if (!row.valueName.empty()) {
                tag.append(" ").append(row.valueName);
            }
            if (tag.size() < kDescriptionColumn) {
                tag.resize(kDescriptionColumn, ' ');
            } else {
                tag.append("\n").append(kDescriptionColumn, ' ');
            }
            text += tag;
            for (const char c : row.help) {
                text += c;
                if (c == '\n') {
                    text.append(kDescriptionColumn, ' ');
                }
            }
            text += '\n';
        }
        return text;
    }

    // The help text with its "{options}" mark replaced by the option lines.
    [[nodiscard]] std::string helpWithOptions(std::string_view text) const {
        constexpr std::string_view kMark = "{options}";
        std::string result(text);
        if (const std::size_t at = result.find(kMark); at != std::string::npos) {
            result.replace(at, kMark.size(), help());
        }
        return result;
    }

private:
    static constexpr std::size_t kDescriptionColumn = 20;

    std::string step(std::span<const std::string_view> args, std::size_t& index, Target& target) const {
        const std::string_view arg = args[index++];
        if (!arg.starts_with("--")) {
            if (arg.size() < 2 || arg.front() != '-') {
                return wording_.operand(target, arg);
            }
            for (const OptionRow<Target>& row : rows_) {
                if (row.shortName.empty() || !arg.starts_with(row.shortName)) {
                    continue;
                }
                if (arg.size() == row.shortName.size()) {
                    return take(row, row.shortName, std::nullopt, args, index, target);
                }
                if (!row.valueName.empty()) {
                    return row.set(target, {arg.substr(row.shortName.size()), row.shortName});
                }
            }
            return wording_.unknown(arg, arg);
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        for (const OptionRow<Target>& row : rows_) {
            if (row.name == name) {
                return take(row, name, inlineValue, args, index, target);
            }
        }
        return wording_.unknown(name, arg);
    }

    // The value after '=', else the next argument.
    std::string take(const OptionRow<Target>& row, std::string_view spelled,
                     std::optional<std::string_view> inlineValue, std::span<const std::string_view> args,
                     std::size_t& index, Target& target) const {
        if (row.valueName.empty()) {
            return inlineValue ? "option " + std::string(spelled) + " takes no value"
                               : row.set(target, {{}, spelled});
        }
        if (inlineValue) {
            return row.set(target, {*inlineValue, spelled});
        }
        if (index < args.size()) {
            return row.set(target, {args[index++], spelled});
        }
        return "option " + std::string(spelled) + " needs " + std::string(wording_.missingValue);
    }

    std::vector<OptionRow<Target>> rows_;
    OptionWording<Target> wording_;
};

} // namespace cardgen
