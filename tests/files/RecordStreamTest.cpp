/*
 * Checks RecordStream, which draws records for a BatchDescription from a PasswordDrawer and
 * formats them as txt lines into blocks the caller supplies through TxtBlock. Each fill() writes
 * only whole lines and advances recordsMade(), so the helpers call it until done() is true and
 * join the blocks. The cases compare each line with composeCardNumber and the password's character
 * table, add check characters, probe the block edge with the longest possible line, and pass a
 * PasswordFilter that forces redraws. Zero or negative counts give no lines.
 */
#include "engine/RecordStream.h"

#include "files/TxtLines.h"

#include "engine/CardNumber.h"
#include "engine/PasswordClass.h"
#include "support/Lines.h"
#include "support/RowName.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

// Fills only the fields these tests vary; the rest of the description keeps its defaults.
BatchDescription settingsOf(std::string_view face, std::string_view batch, std::string_view sequence,
                              PasswordMode mode, std::int32_t length, std::int32_t count) {
    BatchDescription settings;
    settings.faceValueCode = TextValue(face);
    settings.batchCode = TextValue(batch);
    settings.sequenceText = TextValue(sequence);
    settings.passwordMode = mode;
    settings.passwordLength = length;
    settings.count = count;
    return settings;
}

// The window's txt lines of records, formatted straight into a block of the given size.
std::size_t fillTxt(RecordStream& stream, char* out, std::size_t capacity) {
    // The block is told the largest card and password sizes so that it can judge, before each
    // line, whether the line's longest form still fits.
    TxtBlock block(out, capacity, nullptr, LineEnd::CrLf, stream.maxCardBytes(), stream.passwordBytes());
    stream.fill(block);
    // The number of bytes this fill wrote, zero when not even one line fit.
    return block.size();
}

std::size_t maxLineBytes(const RecordStream& stream) {
    // The longest txt line a record of this stream can take in GBK with CR LF; FillsOnlyWholeLines
    // uses it as the size limit.
    return maxTxtLineBytes(stream.maxCardBytes(), stream.passwordBytes(), ListEncoding::Gbk, "\r\n");
}

// Every line of the stream, with blocks of the given size.
std::string streamAll(RecordStream& stream, std::size_t blockBytes) {
    std::string all;
    std::vector<char> block(blockBytes);
    while (!stream.done()) {
        const std::size_t size = fillTxt(stream, block.data(), block.size());
        // Zero bytes while the stream is not done means a block too small for one line; without
        // the break the loop would never end.
        if (size == 0) {
            ADD_FAILURE() << "no progress";
            break;
        }
        all.append(block.data(), size);
    }
    return all;
}

struct StreamCase {
    std::string_view name;
    std::string_view face;
    std::string_view batch;
    std::string_view sequence;
    PasswordMode mode;
    std::int32_t length;
    std::int32_t count;
};

class RecordStreamTest : public ::testing::TestWithParam<StreamCase> {};

// Card numbers byte for byte as composeCardNumber makes them, two spaces, a password
// of the class and length, CR LF; blocks small enough to cut the run many times.
TEST_P(RecordStreamTest, MakesTheCoresLines) {
    const StreamCase& c = GetParam();
    const BatchDescription settings = settingsOf(c.face, c.batch, c.sequence, c.mode, c.length, c.count);
    PasswordDrawer passwords(characterTable(c.mode), keyedStreamBytes());
    RecordStream stream(settings, passwords);

    // With 4096-byte blocks the LongPasswords row fits only a few of its 1024-byte passwords per
    // block, so the run is cut between blocks many times.
    const std::vector<std::string> lines = testing::splitLines(streamAll(stream, 4096));

    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(stream.recordsMade(), c.count);
    const std::string allowed = characterTable(c.mode).characters();
    // Records are numbered from 1, and composeCardNumber with that number gives the bytes each
    // line must start with.
    for (std::int32_t i = 1; i <= c.count; ++i) {
        const std::string_view line = lines[static_cast<std::size_t>(i - 1)];
        const TextValue card =
            composeCardNumber(settings.faceValueCode, settings.batchCode, settings.sequenceText, i);
        ASSERT_EQ(line.substr(0, card.size()), card.bytes()) << "line " << i;
        ASSERT_EQ(line.substr(card.size(), 2), "  ") << "line " << i;
        const std::string_view password = line.substr(card.size() + 2);
        ASSERT_EQ(password.size(), static_cast<std::size_t>(c.length)) << "line " << i;
        // Every password byte must come from the mode's character table.
        ASSERT_EQ(password.find_first_not_of(allowed), std::string_view::npos) << password;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordStreamTest,
    ::testing::Values(
        StreamCase{"Defaults", "56M5F", "A1B2C", "00001", PasswordMode::Digits, 8, 50},
        StreamCase{"WidthGrows", "56M5F", "A1B2C", "99990", PasswordMode::LowerLetters, 5, 20},
        StreamCase{"NegativeStart", "1", "2", "-0005", PasswordMode::UpperLetters, 3, 12},
        StreamCase{"NoNumberInSequence", "", "", "abc", PasswordMode::MixedCaseLetters, 1, 1200},
        StreamCase{"EmptySequence", "F", "B", "", PasswordMode::DigitsLower, 16, 30},
        StreamCase{"GbkCodes", "\xc3\xe6\xd6\xb5", "\xc5\xfa", "12.7", PasswordMode::DigitsUpper, 10, 30},
        StreamCase{"LongPasswords", "56M5F", "A1B2C", "00001", PasswordMode::Digits, 1024, 40}),
    RowName());

struct CheckedCase {
    std::string_view name;
    CheckScheme scheme;
    std::string_view face;
    std::string_view batch;
    std::string_view sequence;
};

class RecordStreamChecked : public ::testing::TestWithParam<CheckedCase> {};

// Each card number, then its check character, then the rest of the line as before;
// the running number grows a digit on the way, and small blocks cut the run often.
TEST_P(RecordStreamChecked, EndsEachCardNumberInItsCheckCharacter) {
    const CheckedCase& c = GetParam();
    // Three hundred records starting at 9850 run past 9999 (9850 + 299 = 10149), so the running
    // number gains a digit partway through.
    BatchDescription settings = settingsOf(c.face, c.batch, c.sequence, PasswordMode::Digits, 6, 300);
    settings.checkScheme = c.scheme;
    PasswordDrawer passwords(characterTable(PasswordMode::Digits), keyedStreamBytes());
    RecordStream stream(settings, passwords);

    // 200-byte blocks hold only a few lines each, so the run is cut often.
    const std::vector<std::string> lines = testing::splitLines(streamAll(stream, 200));

    ASSERT_EQ(lines.size(), 300U);
    for (std::int32_t i = 1; i <= 300; ++i) {
        const std::string_view line = lines[static_cast<std::size_t>(i - 1)];
        const TextValue card =
            composeCardNumber(settings.faceValueCode, settings.batchCode, settings.sequenceText, i);
        ASSERT_EQ(line.substr(0, card.size()), card.bytes()) << "line " << i;
        // The check character follows the card number directly, computed from the number's own
        // bytes.
        ASSERT_EQ(line[card.size()], checkCharacter(c.scheme, card.bytes())) << "line " << i;
        ASSERT_EQ(line.substr(card.size() + 1, 2), "  ") << "line " << i;
        // Card number, one check character, two spaces and a six-digit password, nothing more.
        ASSERT_EQ(line.size(), card.size() + 1 + 2 + 6) << "line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RecordStreamChecked,
                         ::testing::Values(CheckedCase{"Iso7064", CheckScheme::Iso7064Mod37_36, "56M5F",
                                                       "a1b2c", "9850"},
                                           CheckedCase{"Luhn", CheckScheme::Luhn, "100", "2024", "9850"},
                                           CheckedCase{"Damm", CheckScheme::Damm, "", "", "9850"}),
                         RowName());

// A line is only begun when its longest possible form fits in what is left.
TEST(RecordStream, FillsOnlyWholeLines) {
    const BatchDescription settings = settingsOf("F", "B", "01", PasswordMode::Digits, 4, 100);
    PasswordDrawer passwords(characterTable(PasswordMode::Digits), keyedStreamBytes());
    RecordStream stream(settings, passwords);
    std::vector<char> block(1000);

    // One byte short of the longest line: nothing is written and no record is used.
    EXPECT_EQ(fillTxt(stream, block.data(), maxLineBytes(stream) - 1), 0U);
    // Exactly the longest line fits one record: "FB01", two spaces, four digits and CR LF make 12
    // bytes.
    EXPECT_EQ(fillTxt(stream, block.data(), maxLineBytes(stream)), std::string_view("FB01  1234\r\n").size());
    const std::size_t size = fillTxt(stream, block.data(), block.size());

    // A large block stops filling only once less than a longest line is left, so at most that much
    // of it stays unused.
    EXPECT_GT(size, block.size() - maxLineBytes(stream));
    const std::vector<std::string> lines = testing::splitLines({block.data(), size});
    // The one record of the second fill plus every line of this block.
    EXPECT_EQ(stream.recordsMade(), static_cast<std::int64_t>(1 + lines.size()));
    // The third fill goes on from where the second stopped.
    EXPECT_EQ(lines.front().substr(0, 4), "FB02");
}

TEST(RecordStream, NoLinesForZeroOrNegativeCount) {
    for (const std::int32_t count : {0, -3}) {
        PasswordDrawer passwords(characterTable(PasswordMode::Digits), keyedStreamBytes());
        RecordStream stream(settingsOf("F", "B", "1", PasswordMode::Digits, 8, count), passwords);
        std::vector<char> block(1024);
        // A count of zero or below leaves the stream done before any fill.
        EXPECT_TRUE(stream.done());
        EXPECT_EQ(fillTxt(stream, block.data(), block.size()), 0U);
    }
}

// Refuses every second password it is shown and records what it was told.
class EverySecond final : public PasswordFilter {
public:
    std::vector<std::string> accepted;
    std::vector<std::string> announced;
    int shown = 0;

    // Records each password announced through expect(), before it reaches accept().
    void expect(std::string_view password) override { announced.emplace_back(password); }

    // shown is counted before the test, so the first, third, fifth and every odd-numbered showing
    // is refused.
    bool accept(std::string_view password) override {
        if (++shown % 2 == 1) {
            return false;
        }
        accepted.emplace_back(password);
        return true;
    }
};

TEST(RecordStream, RedrawsWhatTheFilterRefuses) {
    EverySecond filter;
    PasswordDrawer passwords(characterTable(PasswordMode::LowerLetters), keyedStreamBytes());
    RecordStream stream(settingsOf("F", "B", "1", PasswordMode::LowerLetters, 6, 25), passwords, &filter);

    const std::vector<std::string> lines = testing::splitLines(streamAll(stream, 1 << 20));

    ASSERT_EQ(lines.size(), 25U);
    // Each line's first draw is refused and its second accepted, so 25 lines take 50 showings.
    EXPECT_EQ(filter.shown, 50);
    // Each line's first draw is announced ahead of its check, the redraws are not.
    EXPECT_EQ(filter.announced.size(), 25U);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The accepted password is the last six bytes of its line, so the refused draw never
        // reaches the output.
        EXPECT_EQ(lines[i].substr(lines[i].size() - 6), filter.accepted[i]);
    }
}

} // namespace
} // namespace cardgen
