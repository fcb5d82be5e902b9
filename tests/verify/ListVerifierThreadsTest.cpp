/*
 * Checks that verifying a list on two or three threads gives a report identical, figure for figure
 * and problem for problem, to verifying it on one. ListLines builds a 200000-line list of
 * sequential cards and pseudo-random 8-digit passwords, and each case may edit its cards,
 * passwords and line ends. firstLinesOfBlocks predicts where the line reader cuts the plain text
 * into blocks, so faults can sit on the lines at and around those cuts. verifiedOn runs verifyList
 * with a thread count and memory limit, and described turns the whole report into text so that two
 * reports compare with one string equality.
 */
#include "verify/ListVerifier.h"

#include "../support/RowName.h"
#include "FileWithBytes.h"
#include "files/HashFileLines.h"

#include <array>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cardgen {
namespace {

// Lines of about 29 bytes, enough of them for three blocks and a bit.
constexpr std::size_t kLines = 200000;

// Seven-digit numbers, so cardOf(1) is 56M5FA1B2C0000001 and a line is 17 + 2 + 8 + 2 = 29 bytes
// with its CR LF.
std::string cardOf(std::size_t number) {
    std::string digits = std::to_string(number);
    return "56M5FA1B2C" + std::string(7 - digits.size(), '0') + digits;
}

struct ListLines {
    std::vector<std::string> cards;
    std::vector<std::string> passwords;
    std::string end = "\r\n";
    std::vector<std::string> ends; // per line, when it differs from `end`

    ListLines() {
        // A fixed seed gives the same passwords on every run, so the block edges and faults land
        // on the same lines each time.
        std::uint64_t state = 7;
        for (std::size_t i = 0; i < kLines; ++i) {
            cards.push_back(cardOf(i + 1));
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // (state >> 33) is below 2^31, and the modulo keeps each password between 10000000 and
            // 99999999, always eight digits.
            passwords.push_back(std::to_string(10000000 + (state >> 33) % 90000000));
        }
        // An empty entry means the line takes `end`.
        ends.assign(kLines, "");
    }
    [[nodiscard]] std::string text() const {
        std::string text;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            text += cards[i] + "  " + passwords[i] + (ends[i].empty() ? end : ends[i]);
        }
        return text;
    }
};

// The 0-based lines that begin each block after the first, as the reader cuts a
// regular file: a block ends at the last line end of the buffer it fills.
std::vector<std::size_t> firstLinesOfBlocks(const std::string& text) {
    std::vector<std::size_t> lines;
    std::size_t line = 0;
    std::size_t counted = 0;
    for (std::size_t start = 0; start + LineReader::kBufferBytes < text.size();) {
        const std::size_t edge = text.rfind('\n', start + LineReader::kBufferBytes - 1) + 1;
        // Counts each line end before the edge; counted carries over between edges, so the text is
        // scanned only once.
        for (; counted < edge; counted = text.find('\n', counted) + 1) {
            ++line;
        }
        lines.push_back(line);
        start = edge;
    }
    return lines;
}

// Every figure of a report, as text.
std::string described(const VerifyReport& report) {
    // Optional figures print as '-' when absent, so an absent value never reads like zero.
    std::string text = "lines " + std::to_string(report.lines) + " cards " + std::to_string(report.cards) +
                       " format " + std::to_string(static_cast<int>(report.format)) + " end " +
                       std::to_string(static_cast<int>(report.lineEnd)) + " encoding " +
                       std::to_string(static_cast<int>(report.encoding)) + " ranges " +
                       std::to_string(report.rangeCount) + " checked to " +
                       std::to_string(report.cardsCheckedUpTo) + " check " +
                       std::to_string(report.checkCharacter) + " mode " +
                       (report.passwordMode ? std::to_string(static_cast<int>(*report.passwordMode)) : "-") +
                       " length " + std::to_string(report.passwordLength) + " repeated " +
                       (report.repeatedPasswords ? std::to_string(*report.repeatedPasswords) : "-") +
                       " hashes " + std::to_string(report.hashesChecked) + " " +
                       std::to_string(report.hashLines) + " " + std::to_string(report.hashesMatched) +
                       " problems " + std::to_string(report.problemCount) + "\n";
    for (const CardNumberRanges::Range& range : report.ranges) {
        text += range.first + ".." + range.last + " " + std::to_string(range.count) + "\n";
    }
    for (const DigitBlock& block : report.blocks) {
        text += block.stem + " " + block.low + ".." + block.high + "\n";
    }
    for (const Problem& problem : report.problems) {
        text += (problem.file == ProblemFile::List ? "list:" : "hashes:") + std::to_string(problem.line) + ": " +
                problem.message + "\n";
    }
    return text;
}

// The files outlive verifyList. everyBlock is set on every run, so one-thread and many-thread runs
// differ only in the thread count.
VerifyReport verifiedOn(const std::string& list, std::size_t threads, std::uint64_t memoryLimit,
                        const std::string* hashes = nullptr, const HashKey* key = nullptr) {
    testing::FileWithBytes file(list);
    std::optional<testing::FileWithBytes> hashFile;
    VerifyInput input;
    if (hashes != nullptr) {
        hashFile.emplace(*hashes);
        input.hashFd = hashFile->fd();
        input.key = key;
    }
    input.listFd = file.fd();
    input.listBytes = list.size();
    input.threads = threads;
    input.everyBlock = true;
    input.memoryLimit = memoryLimit;
    return verifyList(input);
}

struct ThreadsCase {
    std::string_view name;
    // Changes the lines; gets the first line of each block of the plain list.
    std::function<void(ListLines&, const std::vector<std::size_t>&)> change;
    bool clean = false;
    // 1 GiB by default; only the past-memory case lowers it. clean says whether the one-thread
    // report must hold no problem.
    std::uint64_t memoryLimit = std::uint64_t{1} << 30;
};

class ListVerifierThreadsTest : public ::testing::TestWithParam<ThreadsCase> {};

// Lines checked on several threads, the blocks' edges among the problems, tell
// what one thread tells, line for line.
TEST_P(ListVerifierThreadsTest, SeveralThreadsReportWhatOneReports) {
    const ThreadsCase& c = GetParam();
    ListLines lines;
    const std::vector<std::size_t> edges = firstLinesOfBlocks(lines.text());
    // The cases write at edges[0] and edges[1], so both must exist.
    ASSERT_GE(edges.size(), 2U);
    c.change(lines, edges);
    const std::string list = lines.text();
    // The one-thread report is the reference; a failure shows its first 2000 characters.
    const std::string one = described(verifiedOn(list, 1, c.memoryLimit));
    EXPECT_EQ(one.find("problems 0\n") != std::string::npos, c.clean) << one.substr(0, 2000);
    for (const std::size_t threads : {2, 3}) {
        EXPECT_EQ(described(verifiedOn(list, threads, c.memoryLimit)), one) << threads << " threads";
    }
}

// The MACs made on the blocks' threads: a hash line missing at one edge, a
// password that does not match its hash at another.
TEST(ListVerifierThreadsTest, AHashFileIsMatchedAsOnOneThread) {
    ListLines lines;
    const std::vector<std::size_t> edges = firstLinesOfBlocks(lines.text());
    ASSERT_GE(edges.size(), 2U);
    std::array<unsigned char, HashKey::kBytes> keyBytes{};
    for (std::size_t i = 0; i < keyBytes.size(); ++i) {
        keyBytes[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    const HashKey key(keyBytes);
    std::vector<CardRecord> records;
    for (std::size_t i = 0; i < kLines; ++i) {
        // The first line of the third block gets no hash line.
        if (i != edges[1]) {
            records.push_back({lines.cards[i], lines.passwords[i]});
        }
    }
    ByteRoom room;
    HashFileLines(key).append(room, records);
    const std::string hashes = std::string(HashFileLines::kHeader) + std::string(room.bytes().data(), room.size());
    // The first line of the second block gets a password that fails its hash, so two lines stay
    // unmatched: kLines - 2.
    lines.passwords[edges[0]] = "99999999";
    const std::string list = lines.text();
    const VerifyReport report = verifiedOn(list, 1, std::uint64_t{1} << 30, &hashes, &key);
    EXPECT_EQ(report.hashesMatched, kLines - 2);
    const std::string one = described(report);
    for (const std::size_t threads : {2, 3}) {
        EXPECT_EQ(described(verifiedOn(list, threads, std::uint64_t{1} << 30, &hashes, &key)), one)
            << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListVerifierThreadsTest,
    ::testing::Values(
        ThreadsCase{"Clean", [](ListLines&, const std::vector<std::size_t>&) {}, true},
        ThreadsCase{"ProblemsAtTheBlocksEdges",
                    [](ListLines& l, const std::vector<std::size_t>& edges) {
                        // a is the first line of the second block and b the first of the third;
                        // the edits hit lines on both sides of each.
                        const std::size_t a = edges[0];
                        const std::size_t b = edges[1];
                        l.cards[a] += " "; // the line across the edge has one space
                        l.cards[a + 1] = l.cards[2];   // a card number of the first block again
                        l.passwords[a - 1] = l.passwords[b]; // a repeat two blocks on
                        l.ends[b] = "\n";                    // a line end unlike line 1's
                        l.passwords[b - 1][3] = 'A';         // a kind of character no other line has
                        l.cards[b + 1] = "\xd6\xd0" + l.cards[b + 1]; // GBK from here on
                        l.cards[b + 2] = "\xe4\xb8\xad" + l.cards[b + 2]; // and then not GBK
                        // An empty password and then an empty card number follow the lines whose
                        // encoding changes.
                        l.passwords[b + 3] = "";
                        l.cards[b + 4] = "";
                    }},
        ThreadsCase{"CardsOutOfOrderAcrossBlocks",
                    [](ListLines& l, const std::vector<std::size_t>& edges) {
                        std::swap(l.cards[5], l.cards[edges[0] + 3]);
                        std::swap(l.cards[edges[1] - 1], l.cards[edges[1]]);
                        // Inside a run of the third block: cards of the second again.
                        for (std::size_t i = 0; i < 3; ++i) {
                            l.cards[edges[1] + 10 + i] = l.cards[edges[0] + 10 + i];
                        }
                        l.cards[edges[1] + 40] = l.cards[edges[1] + 41]; // the next one early
                    }},
        ThreadsCase{"MoreThanEightPasswordLengths",
                    [](ListLines& l, const std::vector<std::size_t>& edges) {
                        // n from 1 to 12 alternates between lines around the third block's start
                        // for odd n and the second block's for even n, from edge - 5 to edge + 6.
                        // Lengths run 1 to 7 and then 9 to 13, skipping the usual 8; n = 8 writes
                        // nine 7s on edges[0] + 2.
                        for (std::size_t n = 1; n <= 12; ++n) {
                            l.passwords[edges[n % 2] - 6 + n] = std::string(n + (n >= 8 ? 1 : 0), '7');
                        }
                        l.passwords[40] = "123456789012345678";
                    }},
        ThreadsCase{"CheckCharacters",
                    [](ListLines& l, const std::vector<std::size_t>& edges) {
                        for (std::size_t i = 0; i < l.cards.size(); ++i) {
                            // Each card gains a trailing letter cycling from A to G by line index.
                            l.cards[i] += static_cast<char>('A' + i % 7);
                        }
                        l.cards[edges[1] + 2] = l.cards[edges[0] + 2];
                    }},
        ThreadsCase{"CardNumbersPastTheirMemory",
                    [](ListLines& l, const std::vector<std::size_t>&) {
                        // Every card a run of its own.
                        for (std::size_t i = 0; i < l.cards.size(); ++i) {
                            // 7919 shares no factor with 200000, so i * 7919 % kLines visits each
                            // of 0 to 199999 once. Doubling leaves no two cards consecutive, and i
                            // = 1 gives 0015838. The limit is 24 MiB.
                            l.cards[i] = cardOf((i * 7919) % kLines * 2);
                        }
                    },
                    false, std::uint64_t{24} << 20},
        ThreadsCase{"LongLineAndNoLastLineEnd",
                    [](ListLines& l, const std::vector<std::size_t>& edges) {
                        // A password longer than the longest line the reader takes sits just past
                        // the second block's start, and one just under that limit sits shortly
                        // before the third's.
                        l.passwords[edges[0] + 5] = std::string(LineReader::kMaxLine + 100, '1');
                        l.passwords[edges[1] - 5] = std::string(LineReader::kMaxLine - 20, '2');
                        // The last line ends in a space in place of a line end.
                        l.ends.back() = " ";
                    }}),
    RowName());

} // namespace
} // namespace cardgen
