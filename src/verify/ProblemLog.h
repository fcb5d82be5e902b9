#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace cardgen {

// Which file a problem is in.
enum class ProblemFile { List, Hashes };

struct Problem {
    ProblemFile file = ProblemFile::List;
    std::uint64_t line = 0; // 0: the file as a whole
    std::string message;

    // Problems of a whole file first, then by file and line.
    [[nodiscard]] bool before(const Problem& other) const noexcept {
        if ((line == 0) != (other.line == 0)) {
            return line == 0;
        }
        return file != other.file ? file < other.file : line < other.line;
    }
};

// Counts problems and keeps the kKept that come first, whatever
// order they are found in.
class ProblemLog {
public:
    static constexpr std::size_t kKept = 20;

    // Builds the message only for a problem that is kept.
    template <typename Message> void add(ProblemFile file, std::uint64_t line, Message&& message) {
        ++count_;
        Problem problem{file, line, {}};
        if (kept_.size() == kKept) {
            const auto last = std::max_element(
                kept_.begin(), kept_.end(), [](const Problem& a, const Problem& b) { return a.before(b); });
            if (!problem.before(*last)) {
                return;
            }
            kept_.erase(last);
        }
        problem.message = message();
        kept_.push_back(std::move(problem));
    }
    // Takes in every problem of another log.
    void absorb(const ProblemLog& other) {
        for (const Problem& problem : other.kept_) {
            add(problem.file, problem.line, [&] { return problem.message; });
        }
        count_ += other.count_ - other.kept_.size();
    }
    // Counts problems known to come after every kept one.
    void countMore(std::uint64_t count) noexcept { count_ += count; }

    [[nodiscard]] std::uint64_t count() const noexcept { return count_; }
    // The kept problems in file and line order.
    [[nodiscard]] std::vector<Problem> first() const;

private:
    std::vector<Problem> kept_;
    std::uint64_t count_ = 0;
};

} // namespace cardgen
