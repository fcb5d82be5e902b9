/*
 * Tests the command-line front end through CliHarness, which stands in for the file system (able
 * to fail at a chosen step with a chosen errno), the environment (random bytes, terminal flags,
 * output descriptor, control-group memory limit), the clock tick and a stop signal, and gives back
 * status, standard output and standard error for each run. columnsOf splits output lines into card
 * and password columns, and cardsOf rebuilds the expected card numbers through the core's
 * composeCardNumber, so generated lines are checked against the core rather than against copied
 * text. Table-driven suites cover accepted option sets, refused input, file failures, progress
 * display and --unique.
 */
#include "cli/CommandLine.h"

#include "CliHarness.h"
#include "usecases/BatchGenerator.h"
#include "engine/CardNumber.h"
#include "usecases/ControlNames.h"
#include "engine/BatchDescription.h"
#include "engine/PasswordClass.h"
#include "engine/PasswordStrength.h"
#include "support/RecordingUiPort.h"
#include "support/RowName.h"
#include "text/Gbk.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

using testing::CliHarness;
using testing::CliResult;
using testing::FaultyFileSystem;
using testing::splitLines;

// The card column and the password column of every line, checked for the shape
// card + two spaces + password of the class and length.
struct Columns {
    // Text before the final two spaces of each well-formed line, in output order.
    std::vector<std::string> cards;
    // The last passwordLength bytes of each well-formed line, in the same order as cards.
    std::vector<std::string> passwords;
};

// Splits from the end: with "56M5FA1B2C00001  12345678" (25 bytes) and length 8, the spaces must
// sit at 25 - 8 - 2 = 15, the password is bytes 17 to 24, and the card is the first 15 bytes. A
// card that itself holds two spaces is still split correctly, because only the last two spaces
// before the password are checked.
Columns columnsOf(std::string_view output, std::size_t passwordLength, PasswordMode mode) {
    Columns columns;
    for (const std::string& line : splitLines(output)) {
        // A line too short to hold two spaces and a password, or without them at that place, is a
        // test failure and is skipped, so the columns then come out shorter than the line count
        // and any comparison with an expected vector fails as well.
        if (line.size() < passwordLength + 2 ||
            line.compare(line.size() - passwordLength - 2, 2, "  ") != 0) {
            ADD_FAILURE() << "not card, two spaces, password: " << line;
            continue;
        }
        // Each password byte must belong to the mode's character table; find_first_not_of gives
        // npos only when every byte is found there.
        const std::string password = line.substr(line.size() - passwordLength);
        EXPECT_EQ(password.find_first_not_of(characterTable(mode).characters()), std::string::npos)
            << password;
        columns.cards.push_back(line.substr(0, line.size() - passwordLength - 2));
        columns.passwords.push_back(password);
    }
    return columns;
}

// Builds the expected card of line i, for i from 1 to count, over the same codes and starting
// text; a count of 0 gives an empty vector.
std::vector<std::string> cardsOf(std::string_view face, std::string_view batch, std::string_view sequence,
                                 int count) {
    std::vector<std::string> cards;
    for (int i = 1; i <= count; ++i) {
        cards.emplace_back(
            composeCardNumber(TextValue(face), TextValue(batch), TextValue(sequence), i).bytes());
    }
    return cards;
}

// The window's own run with its starting texts, through the core's batch loop: over
// the same random bytes the command line's default lines are the window's, byte for byte.
TEST(CommandLine, DefaultsMakeTheWindowsBatch) {
    // A fixed byte sequence: each byte is the previous one times 5 plus 3, modulo 256, starting
    // from 0, so 0, 3, 18, 93, 212 and on. The byte-for-byte comparison below holds only if both
    // runs draw this sequence from its start.
    const ByteSource sameBytes = [next = std::uint8_t{0}](unsigned char* bytes, std::size_t size) mutable {
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = next;
            next = static_cast<std::uint8_t>(next * 5 + 3);
        }
    };
    // The window's run writes its lines into window.output, which becomes the reference for the
    // command line's output.
    testing::RecordingUiPort window;
    window.show(startingDescription());
    BatchGenerator(sameBytes).runBatch(window);

    CliHarness cli;
    cli.environment.randomBytes = sameBytes;
    // No arguments, so every option takes its default; the defaults must match the window's
    // starting texts for the outputs to be equal.
    const CliResult result = cli.run({});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The defaults give 50 lines of digit passwords of length 8, for both runs.
    const Columns mine = columnsOf(result.out, 8, PasswordMode::Digits);
    const Columns windows = columnsOf(window.output, 8, PasswordMode::Digits);
    EXPECT_EQ(mine.cards, windows.cards);
    EXPECT_EQ(mine.cards.size(), 50U);
    // The size is checked apart from the full text so that a difference in length is reported on
    // its own line.
    EXPECT_EQ(result.out.size(), window.output.size());
    EXPECT_EQ(result.out, window.output);
}

// Messages go through the same file-system seam as the lines, so their failures count.
TEST(CommandLine, HelpThatCannotBeWrittenFails) {
    CliHarness cli;
    // Every write fails with ENOSPC, and the help text goes through that same write path, so
    // --help must end with kFailed instead of claiming success.
    cli.fileSystem.failing = FaultyFileSystem::Step::Write;
    cli.fileSystem.error = ENOSPC;
    EXPECT_EQ(cli.run({"--help"}).status, exitStatus::kFailed);
    cli.fileSystem.failing = FaultyFileSystem::Step::None;
    // With no failing step but two interruptions set, --version must still finish with its full
    // text, so interrupted message writes are retried rather than treated as failures.
    cli.fileSystem.interruptions = 2;
    const CliResult result = cli.run({"--version"});
    EXPECT_EQ(result.status, exitStatus::kDone);
    EXPECT_EQ(result.out, "cardgen-cli 1.0\n");
}

// One accepted option set: the arguments, then the codes the core should receive, the password
// mode and length, and the number of lines.
struct LinesCase {
    std::string_view name;
    std::vector<std::string> args;
    // GBK codes as the core sees them.
    std::string_view face;
    // Like face, the bytes after conversion to GBK.
    std::string_view batch;
    // The sequence text exactly as given, leading zeros included.
    std::string_view sequence;
    PasswordMode mode;
    std::size_t length;
    int count;
};

class CommandLineLines : public ::testing::TestWithParam<LinesCase> {};

// Runs the arguments and compares the card column with cardsOf over the expected codes; columnsOf
// also checks each password's length and characters.
TEST_P(CommandLineLines, MatchTheCoresCardNumbersAndClasses) {
    const LinesCase& c = GetParam();
    CliHarness cli;
    const CliResult result = cli.run(c.args);

    ASSERT_EQ(result.status, 0) << result.err;
    const Columns columns = columnsOf(result.out, c.length, c.mode);
    EXPECT_EQ(columns.cards, cardsOf(c.face, c.batch, c.sequence, c.count));
}

// The rows push limits: a start of 99990 with 20 lines carries the numbers past 99999; UTF-8 face
// and batch arguments must arrive as the listed GBK bytes; a start of "000" keeps its zeros; empty
// codes with the largest start, 2147483647, and 1001 lines; and the longest password length, 1024.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineLines,
    ::testing::Values(LinesCase{"WidthGrowsPast99999",
                                {"--start=99990", "--count=20", "--mode=lower", "--length=5"},
                                "56M5F",
                                "A1B2C",
                                "99990",
                                PasswordMode::LowerLetters,
                                5,
                                20},
                      LinesCase{"ChineseCodesInGbk",
                                {"--face", "面值", "--batch", "批次 号", "--start", "000", "--mode", "upper",
                                 "--count", "120"},
                                "\xc3\xe6\xd6\xb5",
                                "\xc5\xfa\xb4\xce \xba\xc5",
                                "000",
                                PasswordMode::UpperLetters,
                                8,
                                120},
                      LinesCase{"ZeroStartOneCharacter",
                                {"--start=0", "--count=12", "--mode=mixed", "--length=1"},
                                "56M5F",
                                "A1B2C",
                                "0",
                                PasswordMode::MixedCaseLetters,
                                1,
                                12},
                      LinesCase{"NoNumberAndEmptyCodes",
                                {"--face=", "--batch=", "--start=2147483647", "--count=1001",
                                 "--mode=digits-lower", "--length=30"},
                                "",
                                "",
                                "2147483647",
                                PasswordMode::DigitsLower,
                                30,
                                1001},
                      LinesCase{"OneDigitStartLongPasswords",
                                {"--start=7", "--count=15", "--mode=digits-upper", "--length=1024"},
                                "56M5F",
                                "A1B2C",
                                "7",
                                PasswordMode::DigitsUpper,
                                1024,
                                15}),
    RowName());

// One refused option set and the text expected after the "cardgen-cli: " prefix on standard error.
struct BadInputCase {
    std::string_view name;
    std::vector<std::string> args;
    std::string_view message; // after "cardgen-cli: "
};

class CommandLineBadInput : public ::testing::TestWithParam<BadInputCase> {};

// Refused before anything is written: one line on standard error, status 2, no
// output and no file, new or old, touched.
TEST_P(CommandLineBadInput, RefusesWithOneLineAndStatus2) {
    // Two outputs are named, a new file by -o and an existing one by --output, ahead of the bad
    // arguments; the refusal must leave the folder holding only old.txt with its old bytes, so
    // neither name was created or replaced.
    const BadInputCase& c = GetParam();
    CliHarness cli;
    testing::writeFile(cli.folder.path() / "old.txt", "old\r\n");
    std::vector<std::string> args = {"-o", cli.pathOf("new.txt"), "--output", cli.pathOf("old.txt")};
    args.insert(args.end(), c.args.begin(), c.args.end());

    const CliResult result = cli.run(args);

    // Status 2 marks a refused command line, apart from the 1 of a run that failed while writing.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "cardgen-cli: " + std::string(c.message) + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(cli.folder.names(), std::set<std::string>{"old.txt"});
    EXPECT_EQ(testing::readFile(cli.folder.path() / "old.txt"), "old\r\n");
}

// Messages echo the argument with control bytes shown as \xHH or \r and \n. Numbers refuse signs,
// fractions, exponents, units and values past the range. --unique is limited to half the password
// space: digits of length 3 give 10^3 = 1000, so at most 500; 2000000000 lines at about 16 bytes
// each need 3.2e10 bytes, 29.8 GiB. A bad --start is reported before the check scheme's complaint
// about the codes.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineBadInput,
    ::testing::Values(
        BadInputCase{"UnknownLongOption", {"--colour", "red"}, "unknown option '--colour' (see --help)"},
        BadInputCase{"UnknownShortOption", {"-x"}, "unknown option '-x' (see --help)"},
        BadInputCase{"UnexpectedArgument", {"extra"}, "unexpected argument 'extra' (see --help)"},
        BadInputCase{"MissingValue", {"--count"}, "option --count needs a value"},
        BadInputCase{"MissingOutputName", {"-o"}, "option -o needs a value"},
        BadInputCase{"EmptyOutputName", {"--output="}, "option --output needs a file name"},
        BadInputCase{"FlagWithValue", {"--unique=yes"}, "option --unique takes no value"},
        BadInputCase{"CountNotANumber",
                     {"--count", "abc"},
                     "--count must be a whole number from 0 to 2147483647, not 'abc'"},
        BadInputCase{
            "CountEmpty", {"--count="}, "--count must be a whole number from 0 to 2147483647, not ''"},
        BadInputCase{"CountFraction",
                     {"--count=12.5"},
                     "--count must be a whole number from 0 to 2147483647, not '12.5'"},
        BadInputCase{"CountExponent",
                     {"--count=1e3"},
                     "--count must be a whole number from 0 to 2147483647, not '1e3'"},
        BadInputCase{
            "CountNegative", {"--count=-1"}, "--count must be a whole number from 0 to 2147483647, not '-1'"},
        BadInputCase{"CountTooLarge",
                     {"--count=2147483648"},
                     "--count must be a whole number from 0 to 2147483647, not '2147483648'"},
        BadInputCase{"CountOverflows",
                     {"--count=99999999999999999999"},
                     "--count must be a whole number from 0 to 2147483647, not '99999999999999999999'"},
        BadInputCase{"ThreadsZero", {"--threads=0"}, "--threads must be a whole number from 1 to 256, not '0'"},
        BadInputCase{"ThreadsNegative", {"--threads", "-2"}, "--threads must be a whole number from 1 to 256, not '-2'"},
        BadInputCase{"ThreadsNotANumber", {"--threads=all"}, "--threads must be a whole number from 1 to 256, not 'all'"},
        BadInputCase{"ThreadsAbsurd",
                     {"--threads=99999999999"},
                     "--threads must be a whole number from 1 to 256, not '99999999999'"},
        BadInputCase{"LengthZero", {"--length=0"}, "--length must be a whole number from 1 to 1024, not '0'"},
        BadInputCase{"LengthTooLong",
                     {"--length", "1025"},
                     "--length must be a whole number from 1 to 1024, not '1025'"},
        BadInputCase{
            "LengthWithUnit", {"--length=8x"}, "--length must be a whole number from 1 to 1024, not '8x'"},
        BadInputCase{
            "UnknownMode",
            {"--mode=letters"},
            "unknown --mode 'letters' (use digits, lower, upper, mixed, digits-lower or digits-upper)"},
        BadInputCase{
            "ModeIsCaseSensitive",
            {"--mode=Digits"},
            "unknown --mode 'Digits' (use digits, lower, upper, mixed, digits-lower or digits-upper)"},
        BadInputCase{
            "FaceWithoutGbk",
            {"--face=A😀"},
            "--face 'A😀' has a character that cannot be written in GBK (arguments are read as UTF-8)"},
        BadInputCase{
            "BatchNotUtf8",
            {"--batch=\xff"},
            "--batch '\\xFF' has a character that cannot be written in GBK (arguments are read as UTF-8)"},
        BadInputCase{"StartNotDigits",
                     {"--start", "abc"},
                     "--start must be digits only, a number from 0 to 2147483647, not 'abc'"},
        BadInputCase{
            "StartEmpty", {"--start="}, "--start must be digits only, a number from 0 to 2147483647, not ''"},
        BadInputCase{"StartSigned",
                     {"--start=-0005"},
                     "--start must be digits only, a number from 0 to 2147483647, not '-0005'"},
        BadInputCase{"StartPlus",
                     {"--start=+5"},
                     "--start must be digits only, a number from 0 to 2147483647, not '+5'"},
        BadInputCase{"StartSpaced",
                     {"--start= 5"},
                     "--start must be digits only, a number from 0 to 2147483647, not ' 5'"},
        BadInputCase{"StartFraction",
                     {"--start=12.7"},
                     "--start must be digits only, a number from 0 to 2147483647, not '12.7'"},
        BadInputCase{"StartChineseDigit",
                     {"--start", "零"},
                     "--start must be digits only, a number from 0 to 2147483647, not '零'"},
        BadInputCase{"StartPastThirtyTwoBits",
                     {"--start=2147483648"},
                     "--start must be digits only, a number from 0 to 2147483647, not '2147483648'"},
        BadInputCase{"StartWrapsRound",
                     {"--start=4294967295"},
                     "--start must be digits only, a number from 0 to 2147483647, not '4294967295'"},
        BadInputCase{"StartEchoEscaped",
                     {"--start=1\x1b[2J"},
                     "--start must be digits only, a number from 0 to 2147483647, not '1\\x1B[2J'"},
        BadInputCase{"BatchForgesLines",
                     {"--batch", "X  12345678\r\n"},
                     "--batch 'X  12345678\\r\\n' has the control byte 0x0D, which cannot be part of a card "
                     "number"},
        BadInputCase{"FaceWithEscape",
                     {"--face=\x1b[31m"},
                     "--face '\\x1B[31m' has the control byte 0x1B, which cannot be part of a card number"},
        BadInputCase{"FaceWithDelete",
                     {"--face=A\x7f"},
                     "--face 'A\\x7F' has the control byte 0x7F, which cannot be part of a card number"},
        BadInputCase{"BatchWithTwoSpaces",
                     {"--batch=A  B"},
                     "--batch 'A  B' has two spaces in a row, which part a card number from its password"},
        BadInputCase{
            "CodesMeetInTwoSpaces",
            {"--face=A ", "--batch= B"},
            "--face and --batch together have two spaces in a row, which part a card number from its "
            "password"},
        BadInputCase{
            "OptionNameEscaped", {"--x\x1b]0;t\x07"}, "unknown option '--x\\x1B]0;t\\x07' (see --help)"},
        BadInputCase{
            "UniqueMoreThanHalfTheSpace",
            {"--unique", "--length=3", "--count=501"},
            "--unique: there are only 1000 different digits passwords of length 3; --count can be at most "
            "500 (half of them) with this --mode and --length"},
        BadInputCase{
            "UniqueSmallLetterSpace",
            {"--unique", "--mode=upper", "--length=1", "--count=13"},
            "--unique: there are only 24 different upper passwords of length 1; --count can be at most "
            "12 (half of them) with this --mode and --length"},
        BadInputCase{
            "UniqueBeyondMemory",
            {"--unique", "--length=16", "--count=2000000000"},
            "--unique: 2000000000 lines need about 29.8 GiB of memory, more than half of this machine's "
            "16.0 GiB"},
        BadInputCase{
            "UniqueLookalikeFreeSpace",
            {"--unique", "--no-lookalikes", "--mode=lower", "--length=1", "--count=12"},
            "--unique: there are only 22 different lower look-alike-free passwords of length 1; --count "
            "can be at most 11 (half of them) with this --mode and --length"},
        BadInputCase{"UnknownCheckScheme",
                     {"--check-char=crc"},
                     "unknown --check-char 'crc' (use iso7064, luhn or damm)"},
        BadInputCase{"CheckSchemeMissing", {"--check-char"}, "option --check-char needs a value"},
        BadInputCase{
            "NoLookalikesWithValue", {"--no-lookalikes=yes"}, "option --no-lookalikes takes no value"},
        BadInputCase{"ReportWithValue", {"--report=1"}, "option --report takes no value"},
        BadInputCase{
            "LuhnOverTheDefaultFaceValueCode",
            {"--check-char=luhn"},
            "--check-char luhn takes card numbers of digits alone, but the face-value code '56M5F' holds "
            "'M'"},
        BadInputCase{
            "DammOverALetterInTheBatchCode",
            {"--check-char=damm", "--face=100", "--batch=2024A"},
            "--check-char damm takes card numbers of digits alone, but the batch code '2024A' holds 'A'"},
        BadInputCase{
            "LuhnWithANegativeStartIsRefusedForTheStart",
            {"--check-char=luhn", "--face=1", "--batch=2", "--start=-0005"},
            "--start must be digits only, a number from 0 to 2147483647, not '-0005'"},
        BadInputCase{
            "Iso7064OverAChineseCode",
            {"--check-char=iso7064", "--face=面值"},
            "--check-char iso7064 takes card numbers of letters and digits alone, but the face-value code "
            "'面值' holds '面'"}),
    RowName());

// --help wins over a valid option given before it: usage goes to standard output, with status 0
// and nothing on standard error.
TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    CliHarness version;
    EXPECT_EQ(version.run({"--version"}).out, "cardgen-cli 1.0\n");
    CliHarness help;
    const CliResult result = help.run({"--count=5", "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: cardgen-cli [options]\n")) << result.out;
    EXPECT_NE(result.out.find("about 16 bytes\n                    per line"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

// Each option has one row and the commands one heading, so the manual page has no twins.
TEST(CommandLine, HelpShowsEachOptionRowAndTheCommandsOnce) {
    // Counts every occurrence, overlapping ones included, because each search resumes one byte
    // after the last match.
    const std::string help(cliHelp());
    const auto count = [&](std::string_view text) {
        std::size_t found = 0;
        for (std::size_t at = help.find(text); at != std::string::npos; at = help.find(text, at + 1)) {
            ++found;
        }
        return found;
    };
    EXPECT_EQ(count("\nCommands:\n"), 1U);
    for (const std::string_view row : {"\n  --hashes FILE ", "\n  --key KEYFILE ", "\n  --register REG ",
                                       "\n  -o, --output FILE ", "\n  --mode MODE "}) {
        EXPECT_EQ(count(row), 1U) << row;
    }
    // --hashes FILE appears twice: once as its option row, once in verify's synopsis.
    EXPECT_EQ(count("--hashes FILE"), 2U) << "the generating option and verify's synopsis";
}

// The umask is fixed at 022 so the mode checks do not depend on the caller's umask; the expected
// 0600 is stricter than the 0644 that umask alone would leave on a 0666 file.
class CommandLineFile : public ::testing::Test {
protected:
    testing::UmaskScope umask{022};
    CliHarness cli;
    std::filesystem::path target = cli.folder.path() / "list.txt";
};

// 3000 lines under the default codes, with numbering from "00001", go into the file alone: nothing
// on either stream, mode 0600, and no other file left in the folder.
TEST_F(CommandLineFile, WritesTheWholeBatch) {
    const CliResult result = cli.run({"--count=3000", "-o", target.string()});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(columnsOf(testing::readFile(target), 8, PasswordMode::Digits).cards,
              cardsOf("56M5F", "A1B2C", "00001", 3000));
    EXPECT_EQ(testing::modeOf(target), 0600U);
    EXPECT_EQ(cli.folder.names(), std::set<std::string>{"list.txt"});
}

// A count of 0 still replaces the old file, leaving it empty and at mode 0600.
TEST_F(CommandLineFile, ReplacesAnOldFileAndZeroLinesGiveAnEmptyOne) {
    testing::writeFile(target, "old\r\n", 0600);
    ASSERT_EQ(cli.run({"--count=0", "--output", target.string()}).status, 0);
    EXPECT_EQ(testing::readFile(target), "");
    EXPECT_EQ(testing::modeOf(target), 0600U);
}

// A device name is written to directly; the run succeeds with nothing on standard error.
TEST_F(CommandLineFile, DeviceIsWrittenAsItIs) {
    const CliResult result = cli.run({"--count=1000", "-o", "/dev/null"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

// One file failure: the step that fails, its errno, whether the target's folder is absent, and a
// folder message that replaces strerror when given.
struct FileFailureCase {
    std::string_view name;
    FaultyFileSystem::Step step;
    int error;
    bool missingFolder;
    std::string_view folderReason = {}; // the message names the folder after this
};

class CommandLineFileFailure : public ::testing::TestWithParam<FileFailureCase> {};

// A run that cannot finish its file says why, with status 1, and leaves the old
// file whole and no temporary file behind.
TEST_P(CommandLineFileFailure, KeepsTheOldFile) {
    const FileFailureCase& c = GetParam();
    CliHarness cli;
    const auto old = cli.folder.path() / "list.txt";
    testing::writeFile(old, "old\r\n");
    // With missingFolder the target lies in an absent subfolder, while the old list.txt beside it
    // must stay untouched.
    const auto target = c.missingFolder ? cli.folder.path() / "missing" / "list.txt" : old;
    cli.fileSystem.failing = c.step;
    cli.fileSystem.error = c.error;
    // The failure comes after 3 << 20 = 3145728 bytes; 500000 default lines of 27 bytes (15 card,
    // 2 spaces, 8 password, CR LF) are 13500000 bytes, so a write fails partway through the batch.
    cli.fileSystem.bytesBeforeFailure = 3u << 20; // a few blocks in

    const CliResult result = cli.run({"--count=500000", "-o", target.string()});

    EXPECT_EQ(result.status, 1);
    // The reason is strerror of the case's errno, or the folder message followed by the folder
    // path and a closing quote.
    const std::string reason = c.folderReason.empty()
                                   ? std::string(std::strerror(c.error))
                                   : std::string(c.folderReason) + cli.folder.path().string() + "'";
    EXPECT_EQ(result.err, "cardgen-cli: cannot write '" + target.string() + "': " + reason + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(testing::readFile(old), "old\r\n");
    EXPECT_EQ(cli.folder.names(), std::set<std::string>{"list.txt"});
}

// MissingFolder fails no step on purpose: the real absence of the folder gives ENOENT.
// CannotCreate expects the folder message instead of strerror(EACCES).
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineFileFailure,
    ::testing::Values(FileFailureCase{"MissingFolder", FaultyFileSystem::Step::None, ENOENT, true},
                      FileFailureCase{"CannotCreate", FaultyFileSystem::Step::OpenFile, EACCES, false,
                                      "no permission to write in the folder '"},
                      FileFailureCase{"DiskFullMidway", FaultyFileSystem::Step::Write, ENOSPC, false},
                      FileFailureCase{"SyncFails", FaultyFileSystem::Step::Fsync, EIO, false},
                      FileFailureCase{"RenameFails", FaultyFileSystem::Step::Rename, EXDEV, false}),
    RowName());

// A failed write to standard output is named as such, status 1, with the strerror text for ENOSPC.
TEST(CommandLine, StandardOutputFailureIsReported) {
    CliHarness cli;
    cli.fileSystem.failing = FaultyFileSystem::Step::Write;
    cli.fileSystem.error = ENOSPC;
    const CliResult result = cli.run({"--count=10"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "cardgen-cli: cannot write to standard output: No space left on device\n");
}

// As SIGPIPE would end it: 141, told apart from a write that failed (1).
TEST(CommandLine, ClosedPipeEndsQuietlyWithStatus141) {
    // A pipe whose read end is closed at once, so every write into it fails.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // SIGPIPE is ignored while the run lasts, so the failing write returns an error instead of
    // ending the test process; the old handler is put back after the run.
    const auto oldHandler = std::signal(SIGPIPE, SIG_IGN);
    CliHarness cli;
    cli.environment.outputFd = fds[1];

    const CliResult result = cli.run({"--count=100000"});

    std::signal(SIGPIPE, oldHandler);
    ::close(fds[1]);
    // 128 + SIGPIPE is 141 on Linux, the status a shell shows for a process ended by SIGPIPE, kept
    // apart from status 1.
    EXPECT_EQ(result.status, 128 + SIGPIPE);
    EXPECT_EQ(result.err, "");
}

// The harness delivers SIGTERM during a 100000-line run; the status is 128 + 15 = 143, the old
// file keeps its bytes and no unfinished file stays beside it.
TEST(CommandLine, StopSignalRemovesTheUnfinishedFile) {
    CliHarness cli;
    const auto target = cli.folder.path() / "list.txt";
    testing::writeFile(target, "old\r\n");
    cli.stopSignal = SIGTERM;

    const CliResult result = cli.run({"--count=100000", "-o", target.string()});

    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(testing::readFile(target), "old\r\n");
    EXPECT_EQ(cli.folder.names(), std::set<std::string>{"list.txt"});
}

// Whether standard error and standard output are terminals, whether -o names a file, and whether
// progress should appear.
struct ProgressCase {
    std::string_view name;
    bool errorIsTerminal;
    bool outputIsTerminal;
    bool toFile;
    bool shown;
};

class CommandLineProgress : public ::testing::TestWithParam<ProgressCase> {};

// With a clock that moves 300 ms per reading, a run of several blocks is "long".
TEST_P(CommandLineProgress, ShownOnlyOnATerminalThatIsNotTheOutput) {
    const ProgressCase& c = GetParam();
    CliHarness cli;
    // Each clock reading moves 300 ms, so a 200000-line run counts as long enough to show
    // progress.
    cli.tick = std::chrono::milliseconds(300);
    cli.environment.errorIsTerminal = c.errorIsTerminal;
    cli.environment.outputIsTerminal = c.outputIsTerminal;
    std::vector<std::string> args = {"--count=200000"};
    if (c.toFile) {
        args.insert(args.end(), {"-o", cli.pathOf("list.txt")});
    }

    const CliResult result = cli.run(args);

    ASSERT_EQ(result.status, 0) << result.err;
    // A terminal always gets the strength report first.
    const std::string report =
        c.errorIsTerminal ? strengthReport(PasswordMode::Digits, false, 8, 200000) : "";
    ASSERT_TRUE(result.err.starts_with(report)) << result.err;
    const std::string progress = result.err.substr(report.size());
    if (!c.shown) {
        EXPECT_EQ(progress, "");
        return;
    }
    EXPECT_TRUE(progress.starts_with("\r")) << progress;
    EXPECT_NE(progress.find(" of 200,000 lines ("), std::string::npos) << progress;
    EXPECT_NE(progress.find(" lines/s, "), std::string::npos) << progress;
    EXPECT_NE(progress.find(" left"), std::string::npos) << progress;
    // Ends by blanking the line and returning to its start.
    const std::size_t lastText = progress.find_last_not_of(" \r");
    // Worked through: for progress "\rABC\r   \r" of size 9, lastText is 3, the tail after it has
    // 5 bytes, and the spaces number 9 - 3 - 3 = 3, so the tail must be carriage return, spaces,
    // carriage return.
    EXPECT_EQ(progress.substr(lastText + 1), "\r" + std::string(progress.size() - lastText - 3, ' ') + "\r");
}

// Progress appears only when standard error is a terminal and the lines do not go to that same
// terminal: OutputTerminalButFile shows it because -o sends the lines to a file.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineProgress,
                         ::testing::Values(ProgressCase{"TerminalAndFile", true, false, true, true},
                                           ProgressCase{"TerminalAndPipe", true, false, false, true},
                                           ProgressCase{"NoTerminal", false, false, true, false},
                                           ProgressCase{"OutputOnTheSameTerminal", true, true, false, false},
                                           ProgressCase{"OutputTerminalButFile", true, true, true, true}),
                         RowName());

// With the harness's default clock the same 200000 lines leave only the strength report on a
// terminal's standard error.
TEST(CommandLine, ShortRunShowsNoProgress) {
    CliHarness cli;
    cli.environment.errorIsTerminal = true;
    EXPECT_EQ(cli.run({"--count=200000"}).err, strengthReport(PasswordMode::Digits, false, 8, 200000));
}

// A --unique run at its largest allowed count, with the mode and length needed to split the lines.
struct UniqueCase {
    std::string_view name;
    std::vector<std::string> args;
    PasswordMode mode;
    std::size_t length;
    std::size_t count;
};

class CommandLineUnique : public ::testing::TestWithParam<UniqueCase> {};

// At the largest count allowed, half of all passwords, none repeats.
TEST_P(CommandLineUnique, NoPasswordTwice) {
    // The counts are half the space: 500 of 1000 three-digit passwords, 288 of 24 x 24 = 576
    // two-letter ones, and 17 of 10 + 24 = 34 one-character ones.
    const UniqueCase& c = GetParam();
    CliHarness cli;
    const CliResult result = cli.run(c.args);

    ASSERT_EQ(result.status, 0) << result.err;
    const Columns columns = columnsOf(result.out, c.length, c.mode);
    EXPECT_EQ(columns.passwords.size(), c.count);
    // Building a set drops repeats, so its size equals count only if every password differs.
    EXPECT_EQ(std::set<std::string>(columns.passwords.begin(), columns.passwords.end()).size(), c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineUnique,
    ::testing::Values(
        UniqueCase{"ThreeDigits", {"--unique", "--length=3", "--count=500"}, PasswordMode::Digits, 3, 500},
        UniqueCase{"TwoLowerLetters",
                   {"--unique", "--mode=lower", "--length=2", "--count=288"},
                   PasswordMode::LowerLetters,
                   2,
                   288},
        UniqueCase{"OneDigitOrLetter",
                   {"--unique", "--mode=digits-upper", "--length=1", "--count=17"},
                   PasswordMode::DigitsUpper,
                   1,
                   17}),
    RowName());

// verify keeps within the control group's memory, not the machine's: a shuffled
// list past that share is checked as far as it fits, and the output says so.
TEST(CommandLine, VerifyKeepsToTheControlGroupsMemory) {
    testing::CliHarness cli;
    const std::string list = cli.pathOf("shuffled.txt");
    std::string text;
    // 7919 and 2000 share no factor, so i * 7919 % 2000 visits 0 to 1999 once each in a mixed
    // order; doubled, the cards C0 to C3998 are all different and out of order.
    for (int i = 0; i < 2000; ++i) {
        text += "C" + std::to_string((i * 7919) % 2000 * 2) + "  12345678\r\n";
    }
    testing::writeFile(list, text);
    // The control-group limit is 256 << 10 = 262144 bytes, too small for the whole list, so verify
    // checks for repeats only as far as the limit allows, says so in its output, and ends with
    // status 1.
    cli.environment.cgroupMemoryLimit = std::uint64_t{256} << 10;
    const testing::CliResult result = cli.run({"verify", list});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("checked for repeats up to line"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("this check may use"), std::string::npos) << result.out;
}

} // namespace
} // namespace cardgen
