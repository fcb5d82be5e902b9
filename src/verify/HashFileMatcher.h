#pragma once

#include "files/CardHasher.h"
#include "verify/LineReader.h"
#include "verify/ProblemLog.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace cardgen {

// Walks a hash file alongside its list, in the list's order, as the two are written:
// every card must have exactly one hash line and every hash must match. A line
// left out or added on either side is stepped over, so one fault is one problem.
// A hash file whose first line names another list (by its SHA-256) and matches no
// card is one problem, not one per card.
class HashFileMatcher {
public:
    HashFileMatcher(int fd, const HashKey& key, ProblemLog& problems,
                    const volatile std::sig_atomic_t* stop = nullptr);

    // The next card of the list, its number as UTF-8; mac, when given, is its MAC
    // made already (on another thread).
    void match(std::uint64_t listLine, std::string_view cardNumber, std::string_view password,
               const CardHasher::Mac* mac = nullptr);
    // Reports the hash lines that no card took. listSha256 is the SHA-256 of the whole
    // list, empty when it was not read whole.
    void finish(std::string_view listSha256);

    [[nodiscard]] std::uint64_t hashLines() const noexcept { return hashLines_; }
    [[nodiscard]] std::uint64_t paired() const noexcept { return paired_; }
    [[nodiscard]] std::uint64_t matched() const noexcept { return matched_; }
    [[nodiscard]] const LineReader& reader() const noexcept { return reader_; }

private:
    struct Entry {
        std::uint64_t line = 0;
        std::string cardNumber;
        CardHasher::Mac mac{};
        bool valid = false;
    };

    // Reads until `count` entries wait, if the file has them.
    bool lookAhead(std::size_t count);
    void check(const Entry& entry, std::uint64_t listLine, std::string_view cardNumber,
               std::string_view password, const CardHasher::Mac* mac);
    void extra(const Entry& entry);

    // The first lines: the list the file names, then the header row; false for a line
    // that is a hash line already (a file without the header).
    bool readHead(std::uint64_t number, std::string_view text);

    LineReader reader_;
    CardHasher hasher_;
    ProblemLog& problems_;     // problems of the file's own shape
    ProblemLog cardProblems_;  // problems of the cards, told only when the file is for this list
    std::deque<Entry> ahead_;
    std::string scratch_;
    bool headerSeen_ = false;
    std::string listSha256_; // the list the file names, if it names one
    std::uint64_t hashLines_ = 0;
    std::uint64_t paired_ = 0;
    std::uint64_t matched_ = 0;
};

} // namespace cardgen
