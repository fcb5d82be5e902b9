/*
 * Runs verifyList over card lists and hash files built in memory and checks each report against
 * the problems and figures it should hold. Batch writes numbered cards and their passwords in a
 * chosen layout, and it can also write a hash file for the same records under a key, optionally
 * headed by a line naming the list's SHA-256. replaced, withoutLine and lineOf then plant one
 * fault in that text. verified writes the texts to files, passes their descriptors and returns the
 * report. The parameterised suite compares file, line and a message fragment of each kept problem
 * in order, while the plain tests check figures and summary problems.
 */
#include "verify/ListVerifier.h"

#include "../support/RowName.h"
#include "FileWithBytes.h"
#include "files/HashFileLines.h"
#include "files/Sha256.h"
#include "files/ListRecordWriter.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

// Card count of every default Batch; HashFileEndsEarly and the another-key tests derive their
// expected problem counts from it.
constexpr int kCards = 50;

// Each byte is 31 * seed + index, truncated to a byte, so keyOf(1) and keyOf(2) differ in every
// byte: byte 0 is 31 for seed 1 and 62 for seed 2.
HashKey keyOf(unsigned char seed) {
    HashKey key;
    for (std::size_t i = 0; i < HashKey::kBytes; ++i) {
        key.bytes()[i] = static_cast<unsigned char>(seed * 31 + i);
    }
    return key;
}

struct Batch {
    std::vector<std::string> cards; // GBK
    std::vector<std::string> passwords;

    // Card i (1-based) is the prefix plus i zero-padded to five digits, e.g. 56M5FA1B2C00007. Its
    // password is 10000000 + i * 7919, so card 1 gets 10007919 and card 5 gets 10039595, while
    // card 7 takes card 3's 10023757. The fixtures below search for these exact strings.
    explicit Batch(std::string prefix = "56M5FA1B2C", int count = kCards) {
        for (int i = 1; i <= count; ++i) {
            std::string number = std::to_string(i);
            cards.push_back(prefix + std::string(5 - number.size(), '0') + number);
            // Digits that differ from line to line; line 7 repeats line 3's.
            passwords.push_back(std::to_string(10000000 + (i == 7 ? 3 : i) * 7919));
        }
    }

    // Pairs cards[i] with passwords[i] by index, so any edit to the vectors must keep them the
    // same length.
    std::vector<CardRecord> records() const {
        std::vector<CardRecord> result;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            result.push_back({cards[i], passwords[i]});
        }
        return result;
    }
    // Writes the header, then every record. Judging by the lines the cases expect, the default
    // layout writes no header, two spaces between card and password, and CR LF ends, so card i is
    // on line i. The CSV layout's header line puts card i on line i + 1.
    std::string list(ListLayout layout = {}) const {
        ListRecordWriter writer(layout);
        std::string text = writer.header();
        writer.append(text, records());
        return text;
    }
    // As an earlier cardgen wrote them, naming no list.
    std::string hashes(const HashKey& key) const {
        // The fixed header line comes first, then one line per record, so card i sits on hash line
        // i + 1.
        HashFileLines lines(key);
        ByteRoom room;
        lines.append(room, records());
        return std::string(HashFileLines::kHeader) + std::string(room.bytes().data(), room.size());
    }
    // Naming the list of which `list` is the text.
    std::string hashesNaming(const std::string& list, const HashKey& key) const {
        return HashFileLines::listLine(Sha256::of(list)) + hashes(key);
    }
};

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::logic_error("fixture text not found");
    }
    return text.replace(at, from.size(), to);
}

// The text without its line number `line` (1-based).
std::string withoutLine(const std::string& text, int line) {
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(0, start) + text.substr(text.find('\n', start) + 1);
}

std::string lineOf(const std::string& text, int line) {
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) + 1 - start);
}

// Shared default batch; each case builds its texts from it when the suites are instantiated.
const Batch kBatch;
const HashKey kKey = keyOf(1);
// CSV with CR LF and JSONL with LF, both UTF-8, so the strings the fault cases replace match the
// writer's output.
constexpr ListLayout kCsv = {ListFormat::Csv, ListEncoding::Utf8, LineEnd::CrLf};
constexpr ListLayout kJsonl = {ListFormat::Jsonl, ListEncoding::Utf8, LineEnd::Lf};

// One problem a case expects; the fragment need only occur somewhere inside the message.
struct Expected {
    ProblemFile file;
    std::uint64_t line;
    std::string_view fragment;
};

// name feeds RowName for the test's name, and a hashes value that is absent means the list is
// verified alone.
struct VerifyCase {
    std::string_view name;
    std::string list;
    std::optional<std::string> hashes;
    std::vector<Expected> problems; // all of them, in order
};

// The key pointer is set only along with a hash file. Both FileWithBytes objects live until
// verifyList returns, so their descriptors stay open while it reads.
VerifyReport verified(const std::string& list, const std::optional<std::string>& hashes, const HashKey& key) {
    testing::FileWithBytes listFile(list);
    std::optional<testing::FileWithBytes> hashFile;
    VerifyInput input;
    input.listFd = listFile.fd();
    input.listBytes = list.size();
    if (hashes) {
        hashFile.emplace(*hashes);
        input.hashFd = hashFile->fd();
        input.key = &key;
    }
    return verifyList(input);
}

// One problem per line as file:line: message, appended to failed assertions.
std::string describe(const VerifyReport& report) {
    std::string text;
    for (const Problem& problem : report.problems) {
        text += (problem.file == ProblemFile::List ? "list:" : "hashes:") + std::to_string(problem.line) +
                ": " + problem.message + "\n";
    }
    return text;
}

class ListVerifierTest : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(ListVerifierTest, FindsEachProblemOnItsLine) {
    const VerifyCase& c = GetParam();
    const VerifyReport report = verified(c.list, c.hashes, kKey);
    ASSERT_FALSE(report.isHashFile);
    // problemCount counts every problem found, while problems keeps at most ProblemLog::kKept of
    // them. The count is therefore checked against the full expectation, and the kept list against
    // its first kKept entries.
    ASSERT_EQ(report.problemCount, c.problems.size()) << describe(report);
    ASSERT_EQ(report.problems.size(), std::min(c.problems.size(), ProblemLog::kKept));
    for (std::size_t i = 0; i < report.problems.size(); ++i) {
        const Problem& problem = report.problems[i];
        EXPECT_EQ(problem.file, c.problems[i].file) << describe(report);
        EXPECT_EQ(problem.line, c.problems[i].line) << describe(report);
        EXPECT_NE(problem.message.find(c.problems[i].fragment), std::string::npos) << describe(report);
    }
}

constexpr ProblemFile L = ProblemFile::List;
constexpr ProblemFile H = ProblemFile::Hashes;

INSTANTIATE_TEST_SUITE_P(
    Clean, ListVerifierTest,
    ::testing::Values(
        VerifyCase{"Txt", kBatch.list(), {}, {}},
        VerifyCase{
            "TxtUtf8Lf", Batch("\xd6\xd0").list({ListFormat::Txt, ListEncoding::Utf8, LineEnd::Lf}), {}, {}},
        VerifyCase{"TxtGbk", Batch("\xd6\xd0").list(), {}, {}}, VerifyCase{"Csv", kBatch.list(kCsv), {}, {}},
        VerifyCase{
            "CsvGbkLf", Batch("\xd6\xd0,").list({ListFormat::Csv, ListEncoding::Gbk, LineEnd::Lf}), {}, {}},
        VerifyCase{"Jsonl", Batch("\xd6\xd0\"").list(kJsonl), {}, {}},
        VerifyCase{"JsonlCrLf", kBatch.list({ListFormat::Jsonl, ListEncoding::Utf8, LineEnd::CrLf}), {}, {}},
        VerifyCase{"JsonlWithSpacesAndOtherOrder",
                   "{ \"password\": \"12\" , \"card_number\": \"A\\u00301\" }\n",
                   {},
                   {}},
        VerifyCase{"TxtWithHashes", kBatch.list(), kBatch.hashes(kKey), {}},
        VerifyCase{"GbkTxtWithHashes", Batch("\xd6\xd0").list(), Batch("\xd6\xd0").hashes(kKey), {}},
        VerifyCase{"JsonlWithHashes", Batch("\xd6\xd0").list(kJsonl), Batch("\xd6\xd0").hashes(kKey), {}},
        VerifyCase{"CsvWithHashes", Batch("A,\"").list(kCsv), Batch("A,\"").hashes(kKey), {}},
        VerifyCase{"HashesNamingTheList", kBatch.list(), kBatch.hashesNaming(kBatch.list(), kKey), {}}),
    RowName());

INSTANTIATE_TEST_SUITE_P(
    ListFaults, ListVerifierTest,
    ::testing::Values(
        VerifyCase{"Empty", "", {}, {{L, 0, "holds no cards"}}},
        VerifyCase{"ByteOrderMark", "\xEF\xBB\xBF" + kBatch.list(), {}, {{L, 1, "byte-order mark"}}},
        VerifyCase{"MixedLineEnds",
                   replaced(kBatch.list(), "\r\n56M5FA1B2C00004", "\n56M5FA1B2C00004"),
                   {},
                   {{L, 3, "ends in LF where line 1 ends in CR LF"}}},
        VerifyCase{"NoFinalLineEnd",
                   kBatch.list().substr(0, kBatch.list().size() - 2),
                   {},
                   {{L, 50, "no line end"}}},
        VerifyCase{"CutInsideTheLastLine",
                   kBatch.list().substr(0, kBatch.list().size() - 6),
                   {},
                   {{L, 50, "no line end"}, {L, 50, "has 4 characters; most lines have 8"}}},
        VerifyCase{"LetterOutsideTheClasses",
                   replaced(kBatch.list(), "  10", "  z0"),
                   {},
                   {{L, 1, "other than 0-9, a-x and A-X"}}},
        VerifyCase{"UpperCaseAmongDigits",
                   replaced(kBatch.list(), "  10", "  A0"),
                   {},
                   {{L, 1, "upper-case letters, unlike the other lines"}}},
        VerifyCase{"LongerPassword",
                   replaced(kBatch.list(), "00009  ", "00009  1"),
                   {},
                   {{L, 9, "has 9 characters; most lines have 8"}}},
        VerifyCase{"CardTwice",
                   replaced(kBatch.list(), "56M5FA1B2C00012", "56M5FA1B2C00002"),
                   {},
                   {{L, 12, "card 56M5FA1B2C00002 is on an earlier line too"}}},
        VerifyCase{"EmptyLine",
                   replaced(kBatch.list(), "\r\n56M5FA1B2C00005", "\r\n\r\n56M5FA1B2C00005"),
                   {},
                   {{L, 5, "is empty"}}},
        VerifyCase{"OneSpace", replaced(kBatch.list(), "00005  ", "00005 "), {}, {{L, 5, "no two spaces"}}},
        VerifyCase{"GbkCardInUtf8List",
                   replaced(Batch("\xd6\xd0").list({ListFormat::Txt, ListEncoding::Utf8, LineEnd::CrLf}),
                            "\xe4\xb8\xad"
                            "00003",
                            "\xd6\xd0"
                            "00003"),
                   {},
                   {{L, 3, "not UTF-8"}}},
        VerifyCase{"CsvThreeFields",
                   replaced(kBatch.list(kCsv), "00002,", "00002,x,"),
                   {},
                   {{L, 3, "more than two CSV fields"}}},
        VerifyCase{"CsvOpenQuote",
                   replaced(kBatch.list(kCsv), "56M5FA1B2C00002,", "\"56M5FA1B2C00002,"),
                   {},
                   {{L, 3, "not closed"}}},
        VerifyCase{"JsonlNoPassword",
                   replaced(kBatch.list(kJsonl), ",\"password\":\"10007919\"", ""),
                   {},
                   {{L, 1, "no password member"}}},
        VerifyCase{"JsonlExtraMember",
                   replaced(kBatch.list(kJsonl), "{\"card_number\":\"56M5FA1B2C00002\"",
                            "{\"x\":1,\"card_number\":\"56M5FA1B2C00002\""),
                   {},
                   {{L, 2, "other than card_number and password"}}},
        VerifyCase{"JsonlCut",
                   replaced(kBatch.list(kJsonl), "10015838\"}", "10015838"),
                   {},
                   {{L, 2, "not closed"}}}),
    RowName());

INSTANTIATE_TEST_SUITE_P(
    HashFaults, ListVerifierTest,
    ::testing::Values(
        VerifyCase{"ChangedPassword",
                   replaced(kBatch.list(), "  10039595", "  10039596"),
                   kBatch.hashes(kKey),
                   {{H, 6, "the hash of card 56M5FA1B2C00005 does not match its password (list line 5)"}}},
        VerifyCase{"DroppedListLine",
                   withoutLine(kBatch.list(), 10),
                   kBatch.hashes(kKey),
                   {{H, 11, "card 56M5FA1B2C00010 is not in the list at this place"}}},
        VerifyCase{
            "DroppedHashLine",
            kBatch.list(),
            withoutLine(kBatch.hashes(kKey), 11),
            {{L, 10, "card 56M5FA1B2C00010 has no hash line (hash line 11 is for card 56M5FA1B2C00011)"}}},
        VerifyCase{"DoubledHashLine",
                   kBatch.list(),
                   replaced(kBatch.hashes(kKey), lineOf(kBatch.hashes(kKey), 4),
                            lineOf(kBatch.hashes(kKey), 4) + lineOf(kBatch.hashes(kKey), 4)),
                   {{H, 5, "card 56M5FA1B2C00003 is not in the list"}}},
        VerifyCase{"HashFileEndsEarly", kBatch.list(),
                   kBatch.hashes(kKey).substr(0, lineOf(kBatch.hashes(kKey), 1).size()),
                   [] {
                       // Only the header is left, so every one of the 50 list lines lacks a hash
                       // line and each gets its own problem.
                       std::vector<Expected> all;
                       for (std::uint64_t line = 1; line <= kCards; ++line) {
                           all.push_back({L, line, "has no hash line (the hash file ends before it)"});
                       }
                       return all;
                   }()},
        VerifyCase{"HashLineCrLf",
                   kBatch.list(),
                   replaced(kBatch.hashes(kKey), "\n56M5FA1B2C00002", "\r\n56M5FA1B2C00002"),
                   {{H, 2, "ends in CR LF"}}},
        VerifyCase{
            "NoHeader", kBatch.list(), withoutLine(kBatch.hashes(kKey), 1), {{H, 1, "not the header"}}},
        VerifyCase{"HashInUpperCase",
                   kBatch.list(),
                   [] {
                       const std::string hashes = kBatch.hashes(kKey);
                       std::string line = lineOf(hashes, 3);
                       std::transform(line.begin() + static_cast<std::ptrdiff_t>(line.find(',')), line.end(),
                                      line.begin() + static_cast<std::ptrdiff_t>(line.find(',')),
                                      [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                       return replaced(hashes, lineOf(hashes, 3), line);
                   }(),
                   {{H, 3, "not a hash line (card number, comma, 64 lowercase hex digits)"}}},
        VerifyCase{"ListChangedAfterItsHashFile",
                   replaced(kBatch.list(), "  10039595", "  10039596"),
                   kBatch.hashesNaming(kBatch.list(), kKey),
                   {{H, 1, "the list changed after this hash file was made"},
                    {H, 7, "the hash of card 56M5FA1B2C00005 does not match"}}},
        VerifyCase{"ListNamedBadly",
                   kBatch.list(),
                   "list_sha256,XYZ\n" + kBatch.hashes(kKey),
                   {{H, 1, "not 64 lowercase hex digits"}}},
        VerifyCase{"NoHeaderAfterTheListLine",
                   kBatch.list(),
                   HashFileLines::listLine(Sha256::of(kBatch.list())) + withoutLine(kBatch.hashes(kKey), 1),
                   {{H, 2, "is not the header"}}},
        VerifyCase{"HashLineWithoutComma",
                   kBatch.list(),
                   replaced(kBatch.hashes(kKey), "56M5FA1B2C00003,", "56M5FA1B2C00003"),
                   {{L, 3, "card 56M5FA1B2C00003 has no hash line (hash line 4 is for card )"},
                    {H, 4, "not a hash line"},
                    {H, 4, "is not in the list at this place"}}}),
    RowName());

// Faults that break every line: the figures and the summary line carry the verdict.
TEST(ListVerifierTest, HashesMadeWithAnotherKey) {
    // Hashes made with keyOf(2) but checked with keyOf(1).
    const VerifyReport report = verified(kBatch.list(), kBatch.hashes(keyOf(2)), kKey);
    EXPECT_EQ(report.problemCount, kCards + 1U);
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0].line, 0U);
    EXPECT_NE(report.problems[0].message.find("the key is not the one"), std::string::npos);
    EXPECT_EQ(report.problems.size(), ProblemLog::kKept);
    EXPECT_EQ(report.hashesMatched, 0U);
}

TEST(ListVerifierTest, HashFileOfAnotherList) {
    // Another prefix with the same passwords, so no card of the list appears in the hash file.
    const VerifyReport report = verified(kBatch.list(), Batch("OTHER").hashes(kKey), kKey);
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0].file, ProblemFile::Hashes);
    EXPECT_NE(report.problems[0].message.find("belongs to another list"), std::string::npos);
    // Two problems per card plus the summary at the front.
    EXPECT_EQ(report.problemCount, 2U * kCards + 1);
}

// The new hash file beside the old list, as a crash between their two names leaves
// them: the same cards, other passwords. One problem says so, not one per card.
TEST(ListVerifierTest, HashFileNamingAnotherList) {
    // Same cards with each password reversed, e.g. 10007919 becomes 91970001; the hash file names
    // this other list's SHA-256.
    Batch other;
    for (std::string& password : other.passwords) {
        password = std::string(password.rbegin(), password.rend());
    }
    const VerifyReport report = verified(kBatch.list(), other.hashesNaming(other.list(), kKey), kKey);
    EXPECT_EQ(report.problemCount, 1U) << describe(report);
    ASSERT_EQ(report.problems.size(), 1U);
    EXPECT_EQ(report.problems[0].line, 1U);
    EXPECT_NE(report.problems[0].message.find("this hash file belongs to another list: it names the list whose "
                                              "SHA-256 is " + Sha256::of(other.list())),
              std::string::npos);
}

// Card numbers that all differ in their letters each take memory of their own:
// past their share, the check for repeats stops and says so instead of growing.
TEST(ListVerifierTest, CardNumbersPastTheirMemoryAreNotCheckedAndThatIsTold) {
    // 400 cards that differ in their letters: i is written in base 20 with digits A to T, least
    // significant first, then X. So i = 0 gives AX and i = 21 gives BBX.
    std::string list;
    for (int i = 0; i < 400; ++i) {
        std::string card;
        for (int n = i; n > 0 || card.empty(); n /= 20) {
            card += static_cast<char>('A' + n % 20);
        }
        list += card + "X  12345678\r\n";
    }
    list += "AX  87654321\r\n"; // the first card again, past the cut
    testing::FileWithBytes listFile(list);
    VerifyInput input;
    input.listFd = listFile.fd();
    // 32 KiB; the bounds below expect the repeat check to stop after more than 10 and fewer than
    // 200 lines.
    input.memoryLimit = 32 << 10;
    const VerifyReport report = verifyList(input);
    EXPECT_GT(report.cardsCheckedUpTo, 10U);
    EXPECT_LT(report.cardsCheckedUpTo, 200U);
    EXPECT_EQ(report.problemCount, 1U) << describe(report);
    ASSERT_FALSE(report.problems.empty());
    EXPECT_NE(report.problems[0].message.find("checked for repeats up to line " +
                                              std::to_string(report.cardsCheckedUpTo) + " only"),
              std::string::npos)
        << describe(report);
}

TEST(ListVerifierTest, AHashFileGivenAsTheList) {
    // Both hash-file shapes, with and without the list line, are recognised when passed in as the
    // list.
    EXPECT_TRUE(verified(kBatch.hashes(kKey), std::nullopt, kKey).isHashFile);
    EXPECT_TRUE(verified(kBatch.hashesNaming(kBatch.list(), kKey), std::nullopt, kKey).isHashFile);
}

TEST(ListVerifierTest, ReportsTheFiguresOfACleanList) {
    // Swaps cards 11 and 21, so the list is out of order yet still forms the single range 00001 to
    // 00050.
    const Batch shuffledHalf = [] {
        Batch batch;
        std::swap(batch.cards[10], batch.cards[20]);
        return batch;
    }();
    const VerifyReport report =
        verified(shuffledHalf.list({ListFormat::Txt, ListEncoding::Utf8, LineEnd::Lf}), std::nullopt, kKey);
    EXPECT_TRUE(report.clean()) << describe(report);
    EXPECT_EQ(report.format, ListFormat::Txt);
    EXPECT_EQ(report.lineEnd, LineEndKind::Lf);
    EXPECT_EQ(report.cards, static_cast<std::uint64_t>(kCards));
    EXPECT_EQ(report.rangeCount, 1U);
    ASSERT_EQ(report.ranges.size(), 1U);
    EXPECT_EQ(report.ranges[0].first, "56M5FA1B2C00001");
    EXPECT_EQ(report.ranges[0].last, "56M5FA1B2C00050");
    EXPECT_EQ(report.passwordMode, PasswordMode::Digits);
    EXPECT_EQ(report.passwordLength, 8U);
    EXPECT_EQ(report.repeatedPasswords, 1U);
    EXPECT_EQ(verified(Batch("\xd6\xd0").list(), std::nullopt, kKey).encoding, CardEncoding::Gbk);
}

TEST(ListVerifierTest, KeepsTheFirstTwentyProblemsAndCountsTheRest) {
    std::string list = kBatch.list();
    for (int i = 1; i <= kCards; i += 2) {
        list = replaced(list, kBatch.cards[static_cast<std::size_t>(i - 1)] + "  ",
                        kBatch.cards[static_cast<std::size_t>(i - 1)] + "  y");
    }
    const VerifyReport report = verified(list, std::nullopt, kKey);
    EXPECT_EQ(report.problemCount, 25U);
    ASSERT_EQ(report.problems.size(), ProblemLog::kKept);
    // The twentieth odd line is 39, so the kept problems are the first twenty in line order.
    EXPECT_EQ(report.problems.front().line, 1U);
    EXPECT_EQ(report.problems.back().line, 39U);
}

} // namespace
} // namespace cardgen
