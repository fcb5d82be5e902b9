#include "verify/ListVerifier.h"

#include "files/Sha256.h"
#include "files/Utf8CardNumbers.h"
#include "text/Gbk.h"
#include "verify/HashFileMatcher.h"
#include "verify/ListLineParser.h"
#include "verify/PasswordShape.h"
#include "verify/RepeatedPasswords.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace cardgen {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view lineEndName(LineEndKind end) noexcept {
    return end == LineEndKind::CrLf ? "CR LF" : "LF";
}

bool hasControlByte(std::string_view bytes) noexcept {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

class Verifier {
public:
    explicit Verifier(const VerifyInput& input)
        : input_(input), reader_(input.listFd, input.stop), parser_(ListFormat::Txt) {
        if (input.hashFd >= 0 && input.key != nullptr) {
            hashes_ = std::make_unique<HashFileMatcher>(input.hashFd, *input.key, problems_, input.stop);
            // The hash file names its list by the SHA-256 of all its bytes.
            listDigest_.emplace();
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
        std::uint64_t reported = 0;
        while (reader_.next(line)) {
            if (line.number == 1 && !first(line)) {
                return report_;
            }
            if (line.number > 1 || !headerLine_) {
                onLine(line);
            }
            // Once for each block read.
            if (input_.progress && reader_.bytesRead() != reported) {
                reported = reader_.bytesRead();
                input_.progress(line.number, reader_.bytesUsed());
            }
        }
        return finish();
    }

private:
    // Settles the format from the first line; false when the file is no list.
    bool first(LineReader::Line& line) {
        if (line.text.starts_with(kUtf8Bom)) {
            problems_.add(ProblemFile::List, 1, [] {
                return "starts with a byte-order mark (EF BB BF), which a reader may take for part of the "
                       "first card number";
            });
            line.text.remove_prefix(kUtf8Bom.size());
        } else if (line.text.starts_with("\xFF\xFE") || line.text.starts_with("\xFE\xFF")) {
            problems_.add(ProblemFile::List, 1, [] { return "is UTF-16; lists are GBK or UTF-8"; });
        }
        report_.lineEnd = line.end == LineEndKind::None ? LineEndKind::CrLf : line.end;
        switch (classifyFirstLine(line.text)) {
        case FirstLineKind::HashFileHeader:
            report_.isHashFile = true;
            return false;
        case FirstLineKind::CsvHeader:
            report_.format = ListFormat::Csv;
            headerLine_ = true;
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
        // Lines of a list are alike: the first tells about how many there are.
        passwords_.emplace(input_.listBytes / std::max<std::size_t>(line.text.size() + 1, 8),
                           input_.memoryLimit / 2);
        return true;
    }

    void checkLineEnd(const LineReader::Line& line) {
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

    void onLine(const LineReader::Line& line) {
        ++report_.lines;
        checkLineEnd(line);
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
            if (!ranges_.add(card)) {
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
        }

        const unsigned kinds = passwordKindsOf(password);
        if (password.empty()) {
            problems_.add(ProblemFile::List, number, [] { return "has no password"; });
        } else if ((kinds & passwordKinds::kOther) != 0) {
            problems_.add(ProblemFile::List, number,
                          [] { return "the password holds a character other than 0-9, a-x and A-X"; });
        } else {
            shape_.add(number, password.size(), kinds);
            passwords_->add(password);
        }
        if (hashes_) {
            hashes_->match(number, utf8Card, password);
        }
    }

    // The card number as UTF-8, as a hash file has it; the list's encoding is
    // settled by its first card number that is not ASCII.
    std::string_view utf8CardNumber(std::uint64_t number, std::string_view card) {
        if (isAscii(card)) {
            return card;
        }
        if (report_.encoding == CardEncoding::Ascii) {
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
        if (report_.cards == 0 && report_.lines == 0 && reader_.error() == 0 && !report_.stopped) {
            problems_.add(ProblemFile::List, 0, [] { return "holds no cards"; });
        }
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
        if (passwords_) {
            const std::uint64_t repeated = passwords_->repeated();
            if (passwords_->counting()) {
                report_.repeatedPasswords = repeated;
            }
        }
        if (input_.everyBlock) {
            report_.blocks = ranges_.blocks();
        }
        report_.checkCharacter = ranges_.checkCharacter();
        report_.ranges = ranges_.ranges(VerifyReport::kRangesShown);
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

    const VerifyInput& input_;
    LineReader reader_;
    ListLineParser parser_;
    bool headerLine_ = false;
    ProblemLog problems_;
    CardNumberRanges ranges_;
    PasswordShape shape_;
    std::optional<RepeatedPasswords> passwords_;
    Utf8CardNumbers gbk_;
    std::unique_ptr<HashFileMatcher> hashes_;
    std::optional<Sha256> listDigest_;
    VerifyReport report_;
};

} // namespace

VerifyReport verifyList(const VerifyInput& input) {
    return Verifier(input).run();
}

} // namespace cardgen
