/*
 * Drives BatchGenerator::runBatch against a RecordingUiPort, which logs every call as a string,
 * holds box texts and the set of checked radios, and asks onPump at each pump whether the window
 * is still there. Every fixture starts from the window's opening settings with a count of 3, and
 * draws random bytes from a fixed cycle, so that passwordsOf can rebuild the expected passwords
 * from the character tables. The tests pin down the exact order of calls, which settings are read
 * once and which before every line, how the count and password length texts turn into integers,
 * which radio wins, and how the run behaves when re-entered, cut short or failing.
 */
#include "usecases/BatchGenerator.h"

#include "engine/CardNumber.h"
#include "usecases/ControlNames.h"
#include "engine/BatchDescription.h"
#include "engine/PasswordClass.h"
#include "support/Lines.h"
#include "support/RecordingUiPort.h"
#include "support/RowName.h"
#include "text/Gbk.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cardgen {
namespace {

using testing::RecordingUiPort;
namespace names = controls;

// Bytes 30, 130 and 200 over and over: all used, and a different password in every
// class (digits "000", lower "gki", mixed "GKi", digits-lower "0ki", ...).
constexpr std::array<unsigned char, 3> kCycle{30, 130, 200};

// The lambda keeps next between calls, so each request continues the cycle where the last one
// stopped: eight bytes give 30,130,200,30,130,200,30,130, and the next request starts at 200.
ByteSource cyclingBytes() {
    return [next = std::size_t{0}](unsigned char* bytes, std::size_t size) mutable {
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = kCycle[next++ % kCycle.size()];
        }
    };
}

// The passwords of a batch's lines over cyclingBytes(), straight from the class's table.
std::vector<std::string> passwordsOf(PasswordMode mode, std::int32_t length, int count) {
    // The table is indexed by the raw byte, one byte per character, and next runs on across lines
    // just as the shared byte source does.
    const CharacterTable& table = characterTable(mode);
    std::vector<std::string> passwords;
    std::size_t next = 0;
    for (int line = 0; line < count; ++line) {
        std::string password;
        for (std::int32_t i = 0; i < length; ++i) {
            password += table[kCycle[next++ % kCycle.size()]];
        }
        passwords.push_back(password);
    }
    return passwords;
}

// Expected card numbers come from composeCardNumber itself, so the tests check which codes and
// line number go in, not how they are joined.
std::string cardOf(std::string_view face, std::string_view batch, std::string_view sequence,
                   std::int32_t line) {
    return std::string(
        composeCardNumber(TextValue(face), TextValue(batch), TextValue(sequence), line).bytes());
}

// The port receives GBK bytes, so the UTF-8 text is converted before comparing.
std::string createdMessage(std::string_view count) {
    return std::string(
        gbkFromUtf8Lossy("创建成功：你当前生成的卡号密码共计 " + std::string(count) + " 个").bytes());
}

class BatchRun : public ::testing::Test {
protected:
    // The window as it opens (56M5F, A1B2C, 00001, digits, length 8), with 3 lines.
    BatchRun() {
        // Showing the opening description fills every box the run reads; only the count is changed
        // afterwards.
        port.show(startingDescription());
        setText(names::countBox, "3");
    }

    void setText(std::string_view box, std::string_view text) {
        port.texts[std::string(box)] = TextValue(text);
    }

    // Counts the logged calls that begin with the prefix, to show how often a box is read.
    [[nodiscard]] long callsStartingWith(std::string_view prefix) const {
        return std::count_if(port.calls.begin(), port.calls.end(),
                             [&](const std::string& call) { return call.starts_with(prefix); });
    }

    RecordingUiPort port;
    BatchGenerator generator{cyclingBytes()};
};

// With a count of 2, the whole call sequence is checked. The radios, the length and the count are
// read once, the progress bar and output are reset, then each line pumps events, reads the three
// codes, appends, and advances the bar. No pump follows the last line before the message.
TEST_F(BatchRun, ShortBatchMakesItsCallsInOrder) {
    setText(names::countBox, "2");
    generator.runBatch(port);

    const std::vector<std::string> passwords = passwordsOf(PasswordMode::Digits, 8, 2);
    const std::vector<std::string> expected{
        "isChecked 单选框_数字",
        "isChecked 单选框_小写字母",
        "isChecked 单选框_大写字母",
        "isChecked 单选框_字母大小",
        "isChecked 单选框_数字大写",
        "isChecked 单选框_数字小写",
        "readText 编辑框_密码位数",
        "readText 编辑框_数量",
        "setProgressRange 0 2",
        "setProgressPosition 0",
        "setOutputText ",
        "pumpEvents",
        "readText 编辑框_递增序列",
        "readText 编辑框_面值编码",
        "readText 编辑框_批次编码",
        "appendOutput 56M5FA1B2C00001  " + passwords[0] + "\r\n",
        "setProgressPosition 1",
        "pumpEvents",
        "readText 编辑框_递增序列",
        "readText 编辑框_面值编码",
        "readText 编辑框_批次编码",
        "appendOutput 56M5FA1B2C00002  " + passwords[1] + "\r\n",
        "setProgressPosition 2",
        "showInfo " + createdMessage("2"),
    };
    EXPECT_EQ(port.calls, expected);
    // Two lines of 27 bytes.
    EXPECT_EQ(port.output.size(), 54U);
    EXPECT_FALSE(generator.isRunning());
}

TEST_F(BatchRun, ReadsCodesBeforeEveryLineAndTheRestOnce) {
    setText(names::countBox, "4");
    // Pumps are numbered from 1 and come before each line, so pump 3 changes the boxes just before
    // the third line.
    port.onPump = [&](int number) {
        if (number == 3) {
            setText(names::sequenceBox, "00100");
            setText(names::faceValueCodeBox, "9Z");
            setText(names::countBox, "1");
            setText(names::passwordLengthBox, "2");
            port.checked = {std::string(names::lowerLettersRadio)};
        }
        return true;
    };
    generator.runBatch(port);

    const std::vector<std::string> passwords = passwordsOf(PasswordMode::Digits, 8, 4);
    const std::vector<std::string> expected{
        "56M5FA1B2C00001  " + passwords[0],
        "56M5FA1B2C00002  " + passwords[1],
        "9ZA1B2C00102  " + passwords[2],
        "9ZA1B2C00103  " + passwords[3],
    };
    EXPECT_EQ(testing::splitLines(port.output), expected);
    EXPECT_EQ(callsStartingWith("readText 编辑框_数量"), 1);
    EXPECT_EQ(callsStartingWith("readText 编辑框_密码位数"), 1);
    EXPECT_EQ(callsStartingWith("isChecked"), 6);
    EXPECT_EQ(callsStartingWith("readText 编辑框_递增序列"), 4);
    EXPECT_EQ(port.messages.back().bytes(), createdMessage("4"));

    // What the run hands back is what it made: the settings it read, the first
    // line's codes, and every line's card number.
    const IssuedBatch made = generator.batchInOutputBox();
    EXPECT_EQ(made.count, 4);
    EXPECT_EQ(made.description.passwordMode, PasswordMode::Digits);
    EXPECT_EQ(made.description.passwordLength, 8);
    EXPECT_EQ(made.description.faceValueCode.bytes(), "56M5F");
    EXPECT_EQ(made.description.sequenceText.bytes(), "00001");
    EXPECT_EQ(made.ranges, (std::vector<DigitBlock>{{"56M5FA1B2C", "00001", "00002"}, {"9ZA1B2C", "00102", "00103"}}));
}

// The batch in the output box changes only where the box does: a count of 0 leaves
// both, a run cut short holds the lines it made.
TEST_F(BatchRun, BatchInTheBoxFollowsTheBox) {
    // Before any run the batch is empty; a later run with a count of 0 leaves the 3-line batch in
    // place.
    EXPECT_EQ(generator.batchInOutputBox().count, 0);
    generator.runBatch(port);
    setText(names::countBox, "0");
    generator.runBatch(port);
    EXPECT_EQ(generator.batchInOutputBox().count, 3);

    setText(names::countBox, "5");
    setText(names::sequenceBox, "8");
    int pumps = 0;
    // Pumps 1 and 2 return true and pump 3 false, so two lines are made out of five, and both the
    // count and the description record 2.
    port.onPump = [&](int) { return ++pumps < 3; };
    generator.runBatch(port);
    const IssuedBatch cut = generator.batchInOutputBox();
    EXPECT_EQ(cut.count, 2);
    EXPECT_EQ(cut.description.count, 2);
    // The sequence "8" is carried as it is, so its block runs from "8" to "9" with no padding.
    EXPECT_EQ(cut.ranges, (std::vector<DigitBlock>{{"56M5FA1B2C", "8", "9"}}));
}

struct CountCase {
    const char* name;
    const char* countText;
    // A count of 0 ends the run after the settings are read; a negative count makes no lines but
    // still reaches the message.
    std::int32_t count; // as read; 0 ends the run silently
    friend void PrintTo(const CountCase& row, std::ostream* out) { *out << row.name; }
};

class BatchCount : public BatchRun, public ::testing::WithParamInterface<CountCase> {};

TEST_P(BatchCount, DecidesLinesAndMessage) {
    const CountCase& c = GetParam();
    setText(names::countBox, c.countText);
    port.output = "old list\r\n";
    generator.runBatch(port);

    // Eight calls are six radio checks plus the length and count reads; the old list is not
    // cleared.
    if (c.count == 0) {
        EXPECT_EQ(port.calls.size(), 8U) << "only the settings may be read";
        EXPECT_EQ(port.output, "old list\r\n");
        EXPECT_TRUE(port.messages.empty());
        return;
    }
    // A negative count gives no lines, yet the output is still cleared, the progress range ends at
    // the negative count, and the message shows it, such as -3.
    const int lineCount = std::max(c.count, 0);
    const std::vector<std::string> lines = testing::splitLines(port.output);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(lineCount));
    const std::vector<std::string> passwords = passwordsOf(PasswordMode::Digits, 8, lineCount);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i],
                  cardOf("56M5F", "A1B2C", "00001", static_cast<std::int32_t>(i) + 1) + "  " + passwords[i]);
    }
    EXPECT_EQ(port.progressMin, 0);
    EXPECT_EQ(port.progressMax, c.count);
    EXPECT_EQ(port.progressPosition, lineCount);
    ASSERT_EQ(port.messages.size(), 1U);
    EXPECT_EQ(port.messages[0].bytes(), createdMessage(std::to_string(c.count)));
}

// The text is truncated toward zero and wraps as a 32-bit integer: "2.9" gives 2, "-0.2" gives 0,
// 2^32 + 1 gives 1 and 2^32 − 1 gives -1.
INSTANTIATE_TEST_SUITE_P(Counts, BatchCount,
                         ::testing::Values(CountCase{"zero", "0", 0}, CountCase{"empty", "", 0},
                                           CountCase{"letters", "abc", 0},
                                           CountCase{"fraction_below_one", "0.7", 0},
                                           CountCase{"small_negative_fraction", "-0.2", 0},
                                           CountCase{"negative", "-3", -3},
                                           CountCase{"fraction_cut", "2.9", 2},
                                           CountCase{"two_to_32_plus_one_wraps", "4294967297", 1},
                                           CountCase{"two_to_32_minus_one_wraps", "4294967295", -1}),
                         RowName());

struct LengthCase {
    const char* name;
    const char* lengthText;
    std::int32_t passwordLength;
    friend void PrintTo(const LengthCase& row, std::ostream* out) { *out << row.name; }
};

class BatchPasswordLength : public BatchRun, public ::testing::WithParamInterface<LengthCase> {};

// With a length of 0 the line ends in the two spaces and an empty password, which is what a
// negative or non-numeric length yields too.
TEST_P(BatchPasswordLength, IsReadAsATruncatedInteger) {
    setText(names::passwordLengthBox, GetParam().lengthText);
    setText(names::countBox, "2");
    generator.runBatch(port);

    const std::vector<std::string> passwords =
        passwordsOf(PasswordMode::Digits, GetParam().passwordLength, 2);
    ASSERT_EQ(passwords[0].size(), static_cast<std::size_t>(GetParam().passwordLength));
    EXPECT_EQ(port.output,
              "56M5FA1B2C00001  " + passwords[0] + "\r\n" + "56M5FA1B2C00002  " + passwords[1] + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Lengths, BatchPasswordLength,
                         ::testing::Values(LengthCase{"zero", "0", 0}, LengthCase{"negative", "-4", 0},
                                           LengthCase{"letters", "abc", 0},
                                           LengthCase{"fraction_cut", "8.9", 8}, LengthCase{"one", "1", 1}),
                         RowName());

struct RadioCase {
    const char* name;
    std::vector<std::string_view> checked;
    PasswordMode mode;
    friend void PrintTo(const RadioCase& row, std::ostream* out) { *out << row.name; }
};

class BatchPasswordMode : public BatchRun, public ::testing::WithParamInterface<RadioCase> {};

// Radios are tested in a fixed order and the last checked one wins; with none checked the mode
// stays Digits, and with all six checked it is DigitsLower.
TEST_P(BatchPasswordMode, LastCheckedInTestingOrderWins) {
    port.checked.clear();
    for (const std::string_view radio : GetParam().checked) {
        port.checked.emplace(radio);
    }
    setText(names::passwordLengthBox, "3");
    setText(names::countBox, "1");
    generator.runBatch(port);

    // The fake byte source makes each mode's password distinct.
    std::set<std::string> passwords;
    // The six modes are taken as enum values 0 to 5; if any two gave the same password, the output
    // could not tell the mode apart, so that is asserted first.
    for (int mode = 0; mode < 6; ++mode) {
        passwords.insert(passwordsOf(static_cast<PasswordMode>(mode), 3, 1)[0]);
    }
    ASSERT_EQ(passwords.size(), 6U);
    EXPECT_EQ(port.output, "56M5FA1B2C00001  " + passwordsOf(GetParam().mode, 3, 1)[0] + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Radios, BatchPasswordMode,
    ::testing::Values(RadioCase{"none", {}, PasswordMode::Digits},
                      RadioCase{"digits", {names::digitsRadio}, PasswordMode::Digits},
                      RadioCase{"lower", {names::lowerLettersRadio}, PasswordMode::LowerLetters},
                      RadioCase{"upper", {names::upperLettersRadio}, PasswordMode::UpperLetters},
                      RadioCase{"mixed", {names::mixedCaseRadio}, PasswordMode::MixedCaseLetters},
                      RadioCase{"digits_lower", {names::digitsLowerRadio}, PasswordMode::DigitsLower},
                      RadioCase{"digits_upper", {names::digitsUpperRadio}, PasswordMode::DigitsUpper},
                      RadioCase{"digits_and_lower",
                                {names::digitsRadio, names::lowerLettersRadio},
                                PasswordMode::LowerLetters},
                      RadioCase{"upper_and_mixed",
                                {names::upperLettersRadio, names::mixedCaseRadio},
                                PasswordMode::MixedCaseLetters},
                      RadioCase{"digits_lower_tested_after_digits_upper",
                                {names::digitsLowerRadio, names::digitsUpperRadio},
                                PasswordMode::DigitsLower},
                      RadioCase{"mixed_and_digits_upper",
                                {names::mixedCaseRadio, names::digitsUpperRadio},
                                PasswordMode::DigitsUpper},
                      RadioCase{"all",
                                {names::digitsRadio, names::lowerLettersRadio, names::upperLettersRadio,
                                 names::mixedCaseRadio, names::digitsLowerRadio, names::digitsUpperRadio},
                                PasswordMode::DigitsLower}),
    RowName());

// A run started from inside the second pump must return without touching the port, while the outer
// run goes on to make all three lines and one message.
TEST_F(BatchRun, RequestDuringARunIsIgnored) {
    std::size_t callsBeforeNested = 0;
    bool runningInside = false;
    port.onPump = [&](int number) {
        if (number == 2) {
            runningInside = generator.isRunning();
            callsBeforeNested = port.calls.size();
            generator.runBatch(port);
            EXPECT_EQ(port.calls.size(), callsBeforeNested) << "the nested request touched the window";
        }
        return true;
    };
    generator.runBatch(port);

    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(generator.isRunning());
    const std::vector<std::string> passwords = passwordsOf(PasswordMode::Digits, 8, 3);
    EXPECT_EQ(
        testing::splitLines(port.output),
        (std::vector<std::string>{"56M5FA1B2C00001  " + passwords[0], "56M5FA1B2C00002  " + passwords[1],
                                  "56M5FA1B2C00003  " + passwords[2]}));
    EXPECT_EQ(port.messages.size(), 1U);
}

TEST_F(BatchRun, StopsWithoutAnotherCallWhenTheWindowIsGone) {
    setText(names::countBox, "5");
    // Pump 3 reports the window gone, so the run stops right after it, with two lines, no further
    // reads and no message.
    port.onPump = [](int number) { return number < 3; };
    generator.runBatch(port);

    EXPECT_EQ(port.calls.back(), "pumpEvents");
    EXPECT_EQ(port.pumps, 3);
    EXPECT_EQ(testing::splitLines(port.output).size(), 2U);
    EXPECT_TRUE(port.messages.empty());
    EXPECT_FALSE(generator.isRunning());
}

// The exception thrown from pump 2 leaves the run, yet the generator is no longer running, so the
// next run works; it clears the output first, hence three lines and not four.
TEST_F(BatchRun, FailureInsideTheRunPropagatesAndFreesTheGenerator) {
    port.onPump = [](int number) -> bool {
        if (number == 2) {
            throw std::runtime_error("window failed");
        }
        return true;
    };
    EXPECT_THROW(generator.runBatch(port), std::runtime_error);
    EXPECT_FALSE(generator.isRunning());

    port.onPump = nullptr;
    generator.runBatch(port);
    EXPECT_EQ(testing::splitLines(port.output).size(), 3U);
}

} // namespace
} // namespace cardgen
