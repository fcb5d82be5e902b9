/*
 * Verifies a card list: settles its format and line end from the first line, then parses every
 * line, logging problems, collecting card-number ranges and repeats, password shape and repeated
 * passwords, and, with a hash file, matching each record and the list's SHA-256 against it.
 * Verifier::run goes line by line through onLine until the ranges settle or repeat checking stops.
 * With more than one thread, runBlocks then hands whole-line blocks from LineReader to
 * ListBlockChecker workers and takes their ListBlockFacts back in file order through takeIn, so
 * that only unusual lines go through onLine. finish gathers the reader's state, the hash verdict
 * and the collected figures into the VerifyReport.
 */
#include "verify/ListVerifier.h"

#include "files/Sha256.h"
#include "files/Utf8CardNumbers.h"
#include "text/Gbk.h"
#include "platform/AvailableCores.h"
#include "platform/BackgroundWorker.h"
#include "verify/HashFileMatcher.h"
#include "verify/ListBlockCheck.h"
#include "verify/ListLineParser.h"
#include "verify/PasswordShape.h"
#include "verify/RepeatedPasswords.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace cardgen {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Every value other than CrLf is named LF.
std::string_view lineEndName(LineEndKind end) noexcept {
    return end == LineEndKind::CrLf ? "CR LF" : "LF";
}

// Bytes of 0x80 and above do not count, so GBK and UTF-8 card numbers pass.
bool hasControlByte(std::string_view bytes) noexcept {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// Past this many, the reading thread is the limit; each thread holds a block of
// 2 MiB in flight.
constexpr std::size_t kMostThreads = 16;

class Verifier {
public:
    // threads_ is the requested count, or availableCores() when 0, capped at 16: with 32 cores it
    // is 16.
    explicit Verifier(const VerifyInput& input)
        : input_(input),
          threads_(std::min(input.threads != 0 ? input.threads : availableCores(), kMostThreads)),
          reader_(input.listFd, input.stop), parser_(ListFormat::Txt) {
        // The hash check needs both a file and a key; the observer below feeds the digest and
        // still passes every byte to the caller's onRead.
        if (input.hashFd >= 0 && input.key != nullptr) {
            hashes_ = std::make_unique<HashFileMatcher>(input.hashFd, *input.key, problems_, input.stop);
            // The hash file names its list by the SHA-256 of all its bytes.
            listDigest_.emplace();
            // The digest sees every byte read, BOM and header line included, so it covers the
            // whole file.
            reader_.onRead([this](std::string_view bytes) {
                listDigest_->add(bytes);
                if (input_.onRead) {
                    input_.onRead(bytes);
                }
            });
        } else if (input.onRead) {
            reader_.onRead(input.onRead);
        }
    }

    VerifyReport run() {
        LineReader::Line line;
        // The first line is taken apart from the loop: first() settles the format, and a CSV
        // header line is not a record, so onLine skips it.
        if (reader_.next(line)) {
            if (!first(line)) {
                return report_;
            }
            if (!headerLine_) {
                onLine(line);
            }
            // Set by hand because onLine does not move lineNumber_.
            lineNumber_ = 1;
            reportProgress();
        }
        // On one thread, or until the first two card numbers have settled how they
        // are split, line by line.
        const bool onThreads = threads_ > 1 && passwords_;
        // The condition is tested before each read, so the switch to blocks happens right after
        // the line that settled the ranges.
        while (!(onThreads && blocksMayStart()) && reader_.next(line)) {
            onLine(line);
            lineNumber_ = line.number;
            reportProgress();
        }
        if (onThreads && blocksMayStart()) {
            runBlocks();
        }
        return finish();
    }

private:
    // Once repeat checking has stopped, runs can be taken in without feeding card numbers to
    // ranges_.
    [[nodiscard]] bool blocksMayStart() const noexcept {
        return ranges_.settled() || report_.cardsCheckedUpTo != 0;
    }

    // Once for each block read.
    void reportProgress() {
        if (input_.progress && reader_.bytesRead() != reported_) {
            reported_ = reader_.bytesRead();
            input_.progress(lineNumber_, reader_.bytesUsed());
        }
    }

    // Each block of lines is checked on a thread of its own, blocks handed to the
    // threads in turn; what they found is taken in here in the list's order.
    void runBlocks() {
        struct Slot {
            LineReader::Block block;
            ListBlockFacts facts;
            std::unique_ptr<ListBlockChecker> checker;
        };
        // Every block is checked under the rules that the line-by-line phase settled; the key is
        // passed only while a hash file is being matched.
        const ListBlockRules rules{report_.format, report_.lineEnd, ranges_.checkCharacter(),
                                   hashes_ ? input_.key : nullptr};
        std::vector<Slot> slots(threads_);
        for (Slot& slot : slots) {
            slot.checker = std::make_unique<ListBlockChecker>(rules, passwords_->collector());
        }
        // After the slots, so that the threads stop before the slots go.
        std::vector<std::unique_ptr<BackgroundWorker>> workers;
        for (std::size_t i = 0; i < threads_; ++i) {
            workers.push_back(std::make_unique<BackgroundWorker>());
        }
        // next is the slot for the next block, oldest the slot taken in next, busy the count
        // running; as both go round in the same order, results come back in file order.
        std::size_t next = 0;
        std::size_t oldest = 0;
        std::size_t busy = 0;
        // Waits for the oldest slot, takes in its facts, then drops its Block so that LineReader
        // may reuse that buffer.
        const auto takeOldest = [&] {
            workers[oldest]->wait();
            takeIn(slots[oldest].block, slots[oldest].facts);
            slots[oldest].block = {};
            oldest = (oldest + 1) % threads_;
            --busy;
        };
        LineReader::Line line;
        for (;;) {
            LineReader::Block block;
            if (reader_.nextBlock(block)) {
                // With every slot busy, next equals oldest, so taking the oldest frees exactly the
                // slot about to be used.
                if (busy == threads_) {
                    takeOldest();
                }
                Slot& slot = slots[next];
                slot.block = std::move(block);
                // The slot is captured by reference; slots is not resized while the workers run.
                workers[next]->start([&slot] { slot.checker->check(slot.block.bytes, slot.facts); });
                next = (next + 1) % threads_;
                ++busy;
                continue;
            }
            // nextBlock refused, so next() must hand out the line; all pending blocks are taken in
            // first so that lineNumber_ counts every earlier line and order is kept.
            while (busy > 0) {
                takeOldest();
            }
            if (!reader_.next(line)) {
                break;
            }
            // The reader's own numbering skips lines handed out in blocks, so the number is set
            // from lineNumber_.
            line.number = ++lineNumber_;
            onLine(line);
        }
    }

    // What a block's thread found, in the list's order.
    void takeIn(const LineReader::Block& block, const ListBlockFacts& facts) {
        const std::uint64_t before = lineNumber_;
        const CardHasher::Mac* mac = facts.macs.data();
        for (const ListBlockFacts::Item& item : facts.items) {
            if (item.kind == ListBlockFacts::Item::Kind::Line) {
                // Line items were parsed on the block's thread, which already counted any valid
                // password into facts.shape and the shared collector.
                onLine(lineOfItem(block.bytes, item, before + item.line), false);
                continue;
            }
            takeInRun(block.bytes, item, before + item.line);
            if (hashes_) {
                // Each run line has one MAC, in order, so the pointer moves by the run's count.
                matchRun(block.bytes, item, before + item.line, mac);
                mac += item.count;
            }
        }
        shape_.absorb(facts.shape, before);
        lineNumber_ = before + facts.lines;
        if (input_.progress) {
            // endOffset is the bytes used when the block was handed out, not bytes read ahead
            // since.
            input_.progress(lineNumber_, block.endOffset);
        }
    }

    // The hash lines of a run's lines, their MACs made on the block's thread.
    void matchRun(std::string_view bytes, const ListBlockFacts::Item& run, std::uint64_t number,
                  const CardHasher::Mac* macs) {
        // Each run line is parsed again here for its text; its MAC comes ready from the block's
        // thread.
        std::size_t at = run.offset;
        CardRecord record;
        for (std::uint32_t i = 0; i < run.count; ++i) {
            readRunLine(bytes, at, record);
            hashes_->match(number + i, record.cardNumber, record.password, macs + i);
        }
    }

    // The record of a run's line at `at` (a usual line: it parses), and moves past it.
    void readRunLine(std::string_view bytes, std::size_t& at, CardRecord& record) {
        // Every block line ends in LF, so find does not fail here.
        const std::size_t end = bytes.find('\n', at);
        std::string_view text = bytes.substr(at, end - at);
        at = end + 1;
        if (text.ends_with('\r')) {
            text.remove_suffix(1);
        }
        (void)parser_.parse(text, record);
    }

    // Usual lines in a row, their card numbers in order.
    void takeInRun(std::string_view bytes, const ListBlockFacts::Item& run, std::uint64_t number) {
        report_.lines += run.count;
        report_.cards += run.count;
        // Once repeat checking has stopped, lines and cards are still counted but card numbers are
        // not collected.
        if (report_.cardsCheckedUpTo != 0) {
            return;
        }
        std::size_t at = run.offset;
        const auto nextCard = [&] {
            CardRecord record;
            readRunLine(bytes, at, record);
            return std::string(record.cardNumber);
        };
        std::string card = nextCard();
        // The first card is added alone and the rest as an extension of the last range from first
        // + 1 to last. If the first card repeats, the run is one card, checking has just stopped
        // or extendLast returns false, the rest are added one by one from index 1.
        if (!addCard(number, card, card) || run.count == 1 || report_.cardsCheckedUpTo != 0 ||
            !ranges_.extendLast(run.first + 1, run.last, run.lastCheck)) {
            // One by one, to find the ones given twice.
            for (std::uint32_t i = 1; i < run.count && report_.cardsCheckedUpTo == 0; ++i) {
                card = nextCard();
                (void)addCard(number + i, card, card);
            }
        }
    }

    // Settles the format from the first line; false when the file is no list.
    bool first(LineReader::Line& line) {
        // The BOM is removed from the text so the format and first card are read without it.
        if (line.text.starts_with(kUtf8Bom)) {
            problems_.add(ProblemFile::List, 1, [] {
                return "starts with a byte-order mark (EF BB BF), which a reader may take for part of the "
                       "first card number";
            });
            line.text.remove_prefix(kUtf8Bom.size());
        } else if (line.text.starts_with("\xFF\xFE") || line.text.starts_with("\xFE\xFF")) {
            problems_.add(ProblemFile::List, 1, [] { return "is UTF-16; lists are GBK or UTF-8"; });
        }
        // A one-line file with no line end takes CR LF as the expected line end.
        report_.lineEnd = line.end == LineEndKind::None ? LineEndKind::CrLf : line.end;
        switch (classifyFirstLine(line.text)) {
        case FirstLineKind::HashFileHeader:
            report_.isHashFile = true;
            // run returns at once, so the report says only that this is a hash file.
            return false;
        case FirstLineKind::CsvHeader:
            report_.format = ListFormat::Csv;
            headerLine_ = true;
            // onLine is skipped for the header line, so its line end is checked here.
            checkLineEnd(line);
            break;
        case FirstLineKind::JsonRecord:
            report_.format = ListFormat::Jsonl;
            break;
        case FirstLineKind::TxtRecord:
            report_.format = ListFormat::Txt;
            break;
        }
        parser_ = ListLineParser(report_.format);
        // Repeated passwords get half of the memory limit; addCard stops collecting card numbers
        // past the other half.
        passwords_.emplace(input_.memoryLimit / 2);
        return true;
    }

    void checkLineEnd(const LineReader::Line& line) {
        // A cut line also has no line end, so the cut is tested first and is the one reported.
        if (line.cut) {
            problems_.add(ProblemFile::List, line.number, [] { return "is longer than 1 MiB"; });
        } else if (line.end == LineEndKind::None) {
            problems_.add(ProblemFile::List, line.number,
                          [] { return "has no line end: the file may be cut short"; });
        } else if (line.end != report_.lineEnd) {
            problems_.add(ProblemFile::List, line.number, [&] {
                return "ends in " + std::string(lineEndName(line.end)) + " where line 1 ends in " +
                       std::string(lineEndName(report_.lineEnd));
            });
        }
    }

    // countPassword: false when a block's thread has counted the line's password.
    void onLine(const LineReader::Line& line, bool countPassword = true) {
        ++report_.lines;
        checkLineEnd(line);
        // A cut line is counted but not parsed.
        if (line.cut) {
            return;
        }
        const std::uint64_t number = line.number;
        if (line.text.empty()) {
            problems_.add(ProblemFile::List, number, [] { return "is empty"; });
            return;
        }
        CardRecord record;
        if (const std::string_view error = parser_.parse(line.text, record); !error.empty()) {
            problems_.add(ProblemFile::List, number, [&] { return std::string(error); });
            return;
        }
        ++report_.cards;
        const std::string_view card = record.cardNumber;
        const std::string_view password = record.password;
        // Messages show card numbers as UTF-8, as the hash file has them.
        const std::string_view utf8Card = utf8CardNumber(number, card);
        if (card.empty()) {
            problems_.add(ProblemFile::List, number, [] { return "has no card number"; });
        } else if (hasControlByte(card)) {
            problems_.add(ProblemFile::List, number,
                          [] { return "the card number holds a control character"; });
        } else if (report_.cardsCheckedUpTo == 0) {
            (void)addCard(number, card, utf8Card);
        }

        const unsigned kinds = passwordKindsOf(password);
        if (password.empty()) {
            problems_.add(ProblemFile::List, number, [] { return "has no password"; });
        } else if ((kinds & passwordKinds::kOther) != 0) {
            problems_.add(ProblemFile::List, number,
                          [] { return "the password holds a character other than 0-9, a-x and A-X"; });
        } else if (countPassword) {
            shape_.add(number, password.size(), kinds);
            passwords_->add(password);
        }
        if (hashes_) {
            // Matched whatever problems the card or password had.
            hashes_->match(number, utf8Card, password);
        }
    }

    // Adds a card number to the runs; false when it is on an earlier line too.
    bool addCard(std::uint64_t number, std::string_view card, std::string_view utf8Card) {
        const bool added = ranges_.add(card);
        if (!added) {
            problems_.add(ProblemFile::List, number,
                          [&] { return "card " + std::string(utf8Card) + " is on an earlier line too"; });
        }
        // Shuffled, very long or all different card numbers take memory; past
        // their share the check stops rather than the process be killed.
        if (ranges_.bytesHeld() > input_.memoryLimit / 2) {
            report_.cardsCheckedUpTo = number;
            problems_.add(ProblemFile::List, 0, [&] {
                const std::uint64_t share = input_.memoryLimit / 2;
                return "card numbers were checked for repeats up to line " + std::to_string(number) +
                       " only: the rest would take more than the " +
                       (share >= (1U << 20) ? std::to_string(share >> 20) + " MiB"
                                            : std::to_string(share >> 10) + " KiB") +
                       " this check may use";
            });
        }
        return added;
    }

    // The card number as UTF-8, as a hash file has it; the list's encoding is
    // settled by its first card number that is not ASCII.
    std::string_view utf8CardNumber(std::uint64_t number, std::string_view card) {
        // ASCII reads the same in UTF-8 and GBK, so it is returned as is and does not settle the
        // encoding.
        if (isAscii(card)) {
            return card;
        }
        if (report_.encoding == CardEncoding::Ascii) {
            // Settled once, from the first card number that is not ASCII: JSON lines, or valid
            // UTF-8, make it UTF-8, else GBK.
            report_.encoding =
                report_.format == ListFormat::Jsonl || isUtf8(card) ? CardEncoding::Utf8 : CardEncoding::Gbk;
        }
        if (report_.encoding == CardEncoding::Utf8) {
            if (!isUtf8(card)) {
                problems_.add(ProblemFile::List, number,
                              [] { return "the card number is not UTF-8, unlike the earlier lines"; });
            }
            return card;
        }
        // The conversion is used even when it fails, after the problem is logged.
        const std::string_view converted = gbk_.fromGbk(card);
        if (!gbk_.lastWasValid()) {
            problems_.add(ProblemFile::List, number,
                          [] { return "the card number is not GBK, unlike the earlier lines"; });
        }
        return converted;
    }

    VerifyReport finish() {
        report_.stopped = reader_.stopped();
        if (reader_.error() != 0) {
            problems_.add(ProblemFile::List, 0, [&] {
                return std::string("cannot be read to the end: ") + std::strerror(reader_.error());
            });
        }
        // A list whose lines all failed to parse still has lines, so it is not reported as holding
        // no cards.
        if (report_.cards == 0 && report_.lines == 0 && reader_.error() == 0 && !report_.stopped) {
            problems_.add(ProblemFile::List, 0, [] { return "holds no cards"; });
        }
        // A stopped run gets no hash verdict at all.
        if (hashes_ && !report_.stopped) {
            // A list not read to its end has no SHA-256 to compare.
            hashes_->finish(reader_.error() == 0 ? listDigest_->hex() : std::string());
            report_.hashesChecked = true;
            report_.hashLines = hashes_->hashLines();
            report_.hashesMatched = hashes_->matched();
        }
        const PasswordShape::Verdict verdict = shape_.finish(problems_);
        report_.passwordMode = verdict.mode;
        report_.passwordLength = verdict.length;
        // passwords_ is empty when first() never ran.
        if (passwords_) {
            const std::uint64_t repeated = passwords_->repeated();
            // The repeat count is reported only while counting() is true.
            if (passwords_->counting()) {
                report_.repeatedPasswords = repeated;
            }
        }
        if (input_.everyBlock) {
            report_.blocks = ranges_.blocks();
        }
        report_.checkCharacter = ranges_.checkCharacter();
        report_.ranges = ranges_.ranges(VerifyReport::kRangesShown);
        // Ranges hold the list's own bytes; for GBK lists they are converted so the report shows
        // UTF-8, as the messages do.
        if (report_.encoding == CardEncoding::Gbk) {
            for (CardNumberRanges::Range& range : report_.ranges) {
                range.first = utf8FromGbk(TextValue(range.first));
                range.last = utf8FromGbk(TextValue(range.last));
            }
        }
        report_.rangeCount = ranges_.rangeCount();
        report_.problems = problems_.first();
        report_.problemCount = problems_.count();
        return report_;
    }

    // A reference: the VerifyInput must outlive the Verifier, as in verifyList, where the Verifier
    // lives only for that call.
    const VerifyInput& input_;
    std::size_t threads_;
    LineReader reader_;
    ListLineParser parser_;
    bool headerLine_ = false;
    ProblemLog problems_;
    CardNumberRanges ranges_;
    PasswordShape shape_;
    // Created in first(), once the format is known.
    std::optional<RepeatedPasswords> passwords_;
    Utf8CardNumbers gbk_;
    std::unique_ptr<HashFileMatcher> hashes_;
    std::optional<Sha256> listDigest_;
    VerifyReport report_;
    std::uint64_t lineNumber_ = 0; // of the last line taken in
    std::uint64_t reported_ = 0;   // bytes read at the last progress report
};

} // namespace

// Each call builds a new Verifier and runs it once.
VerifyReport verifyList(const VerifyInput& input) {
    return Verifier(input).run();
}

} // namespace cardgen
