/*
 * Pairs each card of the list with the hash file's lines through a small look-ahead queue.
 * lookAhead fills the queue, consumes the head lines via readHead and parses each hash line into
 * an Entry. match checks the next entry, steps over one extra line, or reports the card missing;
 * it is called for each card in list order, then finish runs once to drain the rest and sum up.
 * Shape problems go straight to problems_, while card problems wait in cardProblems_ and are
 * dropped when the file names another list and no hash matched.
 */
#include "verify/HashFileMatcher.h"

#include "files/HashFileLines.h"
#include "text/CsvField.h"
#include "text/Hex.h"

#include <array>
#include <cstring>

namespace cardgen {

namespace {

// Whether two MACs are equal, looking at every byte whatever the first difference.
bool sameMac(const CardHasher::Mac& a, const CardHasher::Mac& b) noexcept {
    // ORs the XOR of every byte pair, so the loop runs the full length whatever byte differs
    // first.
    unsigned difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned>(a[i] ^ b[i]);
    }
    return difference == 0;
}

// The card number field of a hash line, decoded as the CSV writer quotes it.
bool splitHashLine(std::string_view line, std::string& card, std::string_view& hex) {
    std::string_view error;
    const std::string_view field = readCsvField(line, card, error);
    // After the field the line must go on with a comma; otherwise it is no hash line and card is
    // emptied.
    if (!line.starts_with(',')) {
        card.clear();
        return false;
    }
    // A field not already in card's buffer is copied there, so card holds the number either way.
    if (field.data() != card.data()) {
        card.assign(field);
    }
    hex = line.substr(1);
    return error.empty();
}

} // namespace

// problems is kept by reference and must outlive the matcher; stop is handed to the line reader.
HashFileMatcher::HashFileMatcher(int fd, const HashKey& key, ProblemLog& problems,
                                 const volatile std::sig_atomic_t* stop)
    : reader_(fd, stop), hasher_(key), problems_(problems) {
}

bool HashFileMatcher::readHead(std::uint64_t number, std::string_view text) {
    // The header without its last byte, to compare with a line's text.
    constexpr std::string_view kHeader = HashFileLines::kHeader.substr(0, HashFileLines::kHeader.size() - 1);
    if (number == 1 && text.starts_with(HashFileLines::kListLinePrefix)) {
        const std::string_view sha = text.substr(HashFileLines::kListLinePrefix.size());
        std::array<unsigned char, 32> bytes{};
        if (readHex(sha, bytes, HexCase::LowercaseOnly)) {
            listSha256_ = sha;
        } else {
            problems_.add(ProblemFile::Hashes, number,
                          [] { return "the list's SHA-256 on the first line is not 64 lowercase hex digits"; });
        }
        // A malformed list line is still taken as the head line, so the header is expected next.
        return true;
    }
    // Set before the comparison, so a missing header is reported once and the line is then read as
    // a hash line.
    headerSeen_ = true;
    if (text == kHeader) {
        return true;
    }
    problems_.add(ProblemFile::Hashes, number, [number] {
        return number == 1 ? "the first line is not the header card_number,hmac_sha256 (nor list_sha256,... "
                             "naming the list)"
                           : "the line after list_sha256,... is not the header card_number,hmac_sha256";
    });
    return false;
}

bool HashFileMatcher::lookAhead(std::size_t count) {
    LineReader::Line line;
    while (ahead_.size() < count && reader_.next(line)) {
        std::string_view text = line.text;
        // Only the first line can carry the mark; it is stripped so that the head is still
        // recognised.
        if (line.number == 1 && text.starts_with("\xEF\xBB\xBF")) {
            problems_.add(ProblemFile::Hashes, 1, [] { return "starts with a byte-order mark"; });
            text.remove_prefix(3);
        }
        if (line.end == LineEndKind::CrLf) {
            problems_.add(ProblemFile::Hashes, line.number,
                          [] { return "ends in CR LF; hash lines end in LF"; });
        } else if (line.end == LineEndKind::None) {
            problems_.add(ProblemFile::Hashes, line.number,
                          [] { return "has no line end: the file may be cut short"; });
        }
        if (!headerSeen_ && readHead(line.number, text)) {
            continue;
        }
        ++hashLines_;
        Entry entry;
        entry.line = line.number;
        std::string_view hex;
        const bool split = splitHashLine(text, entry.cardNumber, hex);
        entry.valid = split && readHex(hex, entry.mac, HexCase::LowercaseOnly);
        if (!entry.valid) {
            cardProblems_.add(ProblemFile::Hashes, line.number,
                          [] { return "not a hash line (card number, comma, 64 lowercase hex digits)"; });
        }
        // Invalid entries are queued too, so a broken line keeps its place and pairs with its card
        // without a MAC check.
        ahead_.push_back(std::move(entry));
    }
    return ahead_.size() >= count;
}

void HashFileMatcher::match(std::uint64_t listLine, std::string_view cardNumber, std::string_view password,
                            const CardHasher::Mac* mac) {
    if (!lookAhead(1)) {
        cardProblems_.add(ProblemFile::List, listLine, [&] {
            return "card " + std::string(cardNumber) + " has no hash line (the hash file ends before it)";
        });
        return;
    }
    if (ahead_[0].cardNumber == cardNumber) {
        check(ahead_[0], listLine, cardNumber, password, mac);
        ahead_.pop_front();
        return;
    }
    // One added hash line is stepped over: list A,B with hash lines A,X,B reports X as extra, and
    // B matches. Two added lines in a row are not stepped over; the card is reported missing
    // instead.
    if (lookAhead(2) && ahead_[1].cardNumber == cardNumber) {
        extra(ahead_[0]);
        ahead_.pop_front();
        check(ahead_[0], listLine, cardNumber, password, mac);
        ahead_.pop_front();
        return;
    }
    // The waiting entry stays queued for the next card: list A,B,C with hash lines A,C reports B
    // missing, and C still matches.
    cardProblems_.add(ProblemFile::List, listLine, [&] {
        return "card " + std::string(cardNumber) + " has no hash line (hash line " +
               std::to_string(ahead_[0].line) + " is for card " + ahead_[0].cardNumber + ")";
    });
}

void HashFileMatcher::check(const Entry& entry, std::uint64_t listLine, std::string_view cardNumber,
                            std::string_view password, const CardHasher::Mac* mac) {
    // Counted before the validity test, so broken hash lines still count as paired in finish's
    // summary.
    ++paired_;
    if (!entry.valid) {
        return;
    }
    // A MAC made elsewhere is used as given; otherwise it is computed here from the number and the
    // password.
    if (sameMac(mac != nullptr ? *mac : hasher_.mac(cardNumber, password), entry.mac)) {
        ++matched_;
        return;
    }
    cardProblems_.add(ProblemFile::Hashes, entry.line, [&] {
        return "the hash of card " + std::string(cardNumber) + " does not match its password (list line " +
               std::to_string(listLine) + ")";
    });
}

void HashFileMatcher::extra(const Entry& entry) {
    cardProblems_.add(ProblemFile::Hashes, entry.line,
                  [&] { return "card " + entry.cardNumber + " is not in the list at this place"; });
}

void HashFileMatcher::finish(std::string_view listSha256) {
    while (lookAhead(1)) {
        extra(ahead_.front());
        ahead_.pop_front();
    }
    if (reader_.error() != 0) {
        problems_.add(ProblemFile::Hashes, 0, [&] {
            return std::string("cannot be read to the end: ") + std::strerror(reader_.error());
        });
    }
    if (!listSha256_.empty() && !listSha256.empty() && listSha256 != listSha256_) {
        // With no hash matching, the cards' problems would only repeat this one.
        if (matched_ == 0) {
            problems_.add(ProblemFile::Hashes, 1, [&] {
                return "this hash file belongs to another list: it names the list whose SHA-256 is " +
                       listSha256_ + ", and this list's is " + std::string(listSha256);
            });
            // Returning here drops every card problem gathered in cardProblems_.
            return;
        }
        problems_.add(ProblemFile::Hashes, 1, [&] {
            return "the list changed after this hash file was made: it names the list whose SHA-256 is " +
                   listSha256_ + ", and this list's is " + std::string(listSha256);
        });
    }
    // These summaries go to cardProblems_ and are reached only when the file was not judged to be
    // for another list.
    if (hashLines_ > 0 && paired_ == 0) {
        cardProblems_.add(ProblemFile::Hashes, 0, [] {
            return "no card of the hash file is in the list: the hash file belongs to another list";
        });
    } else if (paired_ > 0 && matched_ == 0) {
        cardProblems_.add(ProblemFile::Hashes, 0, [] {
            return "no hash matches: the key is not the one the hash file was made with, or every password "
                   "changed";
        });
    }
    problems_.absorb(cardProblems_);
}

} // namespace cardgen
