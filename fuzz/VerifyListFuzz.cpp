// verify's reading of a list: any bytes, as a list in any of its formats.
#include "FuzzCheck.h"
#include "FuzzFile.h"
#include "verify/ListVerifier.h"

#include <cstddef>
#include <cstdint>

using cardgen::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so one memory file serves every input; hold truncates and rewrites it each time.
    static cardgen::fuzz::MemoryFile list;
    list.hold(data, size);
    cardgen::VerifyInput input;
    input.listFd = list.fd();
    input.listBytes = size;
    // 64 << 20 is 67,108,864 bytes; no hash file or key is given here.
    input.memoryLimit = std::uint64_t{64} << 20;
    const cardgen::VerifyReport report = cardgen::verifyList(input);

    check(report.cards <= report.lines, "every card is on a line of its own");
    check(report.problems.size() <= report.problemCount, "no more problems shown than found");
    check(!report.clean() || report.problemCount == 0, "a clean list has no problem");
    check(report.ranges.size() <= report.rangeCount, "no more ranges shown than found");
    // A non-empty input that is not a hash file must leave a line or a problem, so no bytes go
    // unaccounted for.
    check(report.isHashFile || size == 0 || report.lines > 0 || report.problemCount > 0,
          "a list that is not empty has lines or problems");
    return 0;
}
