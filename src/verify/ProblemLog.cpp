/*
 * Copies the kept problems and sorts them: whole-file problems first, then by file and line.
 */
#include "verify/ProblemLog.h"

namespace cardgen {

std::vector<Problem> ProblemLog::first() const {
    std::vector<Problem> sorted = kept_;
    // Stable, so problems on the same file and line keep the order they were added in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Problem& a, const Problem& b) { return a.before(b); });
    return sorted;
}

} // namespace cardgen
