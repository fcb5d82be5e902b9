/*
 * Checks the option table against one fixed table of six rows whose handlers write each call into
 * a Seen record, so that a whole parse can be compared as one line of text. The parse cases
 * compare two things: the problem that parse returns, which is empty when there is none, and what
 * was recorded before reading stopped. The help tests compare help and helpWithOptions with whole
 * expected texts.
 */
#include "cli/OptionTable.h"

#include "support/RowName.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

// What a parse set, in one line, so that a failure shows what differs.
struct Seen {
    std::string text;
};

// Appends what(spelled=text) and returns an empty string, which the table takes as no problem. The
// spelled form keeps the name actually typed, so -o and --output stay apart.
std::string record(Seen& seen, std::string_view what, OptionValue value) {
    seen.text += std::string(what) + "(" + std::string(value.spelled) + "=" + std::string(value.text) + ") ";
    return {};
}

const OptionTable<Seen>& table() {
    // A function-local static, so every test shares one table built on first use. --help has an
    // empty description and is left out of the help text.
    static const OptionTable<Seen> rows(
        {
            OptionRow<Seen>{"--count", "", "N", "how many",
                            [](Seen& s, OptionValue v) { return record(s, "count", v); }},
            OptionRow<Seen>{"--output", "-o", "FILE", "where to\nwrite",
                            [](Seen& s, OptionValue v) { return record(s, "output", v); }},
            OptionRow<Seen>{"--flag", "", "", "a switch",
                            [](Seen& s, OptionValue v) { return record(s, "flag", v); }},
            OptionRow<Seen>{"--a-long-option-name", "", "VALUE", "on its own line",
                            [](Seen& s, OptionValue v) { return record(s, "long", v); }},
            OptionRow<Seen>{"--help", "-h", "", "",
                            [](Seen& s, OptionValue v) { return record(s, "help", v); }},
            OptionRow<Seen>{"--bad", "", "X", "refuses",
                            [](Seen&, OptionValue v) { return "bad " + std::string(v.text); }},
        },
        OptionWording<Seen>{
            "a value",
            [](std::string_view name, std::string_view argument) {
                return "unknown " + std::string(name) + " in " + std::string(argument);
            },
            [](Seen& s, std::string_view argument) {
                // The operand stop is refused without being recorded, so OperandProblem shows that
                // reading ends there and the --flag after it is never set.
                if (argument == "stop") {
                    return std::string("operand stop");
                }
                s.text += "operand(" + std::string(argument) + ") ";
                return std::string();
            },
        });
    return rows;
}

struct ParseCase {
    std::string_view name;
    std::vector<std::string_view> args;
    std::string seen;
    std::string problem;
};

class OptionTableParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(OptionTableParse, SetsWhatTheArgumentsSayAndStopsAtTheFirstProblem) {
    const ParseCase& c = GetParam();
    Seen seen;
    // Seen is checked alongside the problem, so each case also fixes how much was set before a
    // failure; in MissingValue, --flag is recorded although --count then fails.
    EXPECT_EQ(table().parse(c.args, seen), c.problem);
    EXPECT_EQ(seen.text, c.seen);
}

// A value is everything after the first '=': --count=5=6 gives 5=6, and the joined -of=g gives f=g
// spelled -o. -hx is unknown as a whole, not taken as -h with a value, and a bare -- is unknown
// too, while - and the empty string are operands.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionTableParse,
    ::testing::Values(
        ParseCase{"Spaced", {"--count", "5"}, "count(--count=5) ", ""},
        ParseCase{"Equals", {"--count=5=6"}, "count(--count=5=6) ", ""},
        ParseCase{"EmptyAfterEquals", {"--count="}, "count(--count=) ", ""},
        ParseCase{"ValueLooksLikeAnOption", {"--count", "--flag"}, "count(--count=--flag) ", ""},
        ParseCase{"ShortSpaced", {"-o", "f"}, "output(-o=f) ", ""},
        ParseCase{"ShortJoined", {"-of=g"}, "output(-o=f=g) ", ""},
        ParseCase{"LongOfAShortOne", {"--output", "f"}, "output(--output=f) ", ""},
        ParseCase{"EveryRepeatIsSetInTurn",
                  {"--count=1", "--count", "2"},
                  "count(--count=1) count(--count=2) ",
                  ""},
        ParseCase{"Switches", {"--flag", "-h", "--help"}, "flag(--flag=) help(-h=) help(--help=) ", ""},
        ParseCase{"SwitchWithAValue", {"--flag=1", "--count=2"}, "", "option --flag takes no value"},
        ParseCase{"MissingValue", {"--flag", "--count"}, "flag(--flag=) ", "option --count needs a value"},
        ParseCase{"MissingShortValue", {"-o"}, "", "option -o needs a value"},
        ParseCase{"UnknownLong", {"--colour=red"}, "", "unknown --colour in --colour=red"},
        ParseCase{"UnknownShort", {"-hx"}, "", "unknown -hx in -hx"},
        ParseCase{"DoubleDashAlone", {"--"}, "", "unknown -- in --"},
        ParseCase{"Operands", {"a", "-", ""}, "operand(a) operand(-) operand() ", ""},
        ParseCase{"OperandProblem", {"stop", "--flag"}, "", "operand stop"},
        ParseCase{"RowProblemEndsTheReading", {"--bad", "x", "--flag"}, "", "bad x"}),
    RowName());

TEST(OptionTable, HelpPutsEachShownRowInTheColumns) {
    // Descriptions start at column 20: the 11 characters of "  --count N" are padded with nine
    // spaces. A name too long for the column puts its description on the next line, and each line
    // of a multi-line description is indented to that same column.
    EXPECT_EQ(table().help(), "  --count N         how many\n"
                              "  -o, --output FILE where to\n"
                              "                    write\n"
                              "  --flag            a switch\n"
                              "  --a-long-option-name VALUE\n"
                              "                    on its own line\n"
                              "  --bad X           refuses\n");
}

TEST(OptionTable, HelpWithOptionsFillsTheMark) {
    // The {options} mark is replaced by help(); a text without the mark comes back unchanged.
    EXPECT_EQ(table().helpWithOptions("Usage: x\n\n{options}\nEnd.\n"),
              "Usage: x\n\n" + table().help() + "\nEnd.\n");
    EXPECT_EQ(table().helpWithOptions("No options.\n"), "No options.\n");
}

} // namespace
} // namespace cardgen
