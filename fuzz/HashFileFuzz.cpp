// verify's reading of a hash file beside its list: the input is the list, a zero
// byte and the hash file, checked with a fixed key.
#include "FuzzCheck.h"
#include "FuzzFile.h"
#include "verify/ListVerifier.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using cardgen::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static cardgen::fuzz::MemoryFile list;
    static cardgen::fuzz::MemoryFile hashes;
    const std::uint8_t* const split = std::find(data, data + size, std::uint8_t{0});
    const auto listSize = static_cast<std::size_t>(split - data);
    list.hold(data, listSize);
    hashes.hold(split == data + size ? split : split + 1, split == data + size ? 0 : size - listSize - 1);
    // The key the seeds were made with: 32 bytes of 0x11.
    cardgen::HashKey key;
    std::fill(key.bytes().begin(), key.bytes().end(), 0x11);
    cardgen::VerifyInput input;
    input.listFd = list.fd();
    input.listBytes = listSize;
    input.hashFd = hashes.fd();
    input.key = &key;
    input.memoryLimit = std::uint64_t{64} << 20;
    const cardgen::VerifyReport report = cardgen::verifyList(input);

    if (!report.isHashFile) {
        check(report.hashesChecked, "the hash file is checked");
        check(report.hashesMatched <= report.cards, "no more hashes match than there are cards");
        check(report.hashesMatched <= report.hashLines, "no more hashes match than there are hash lines");
        check(!report.clean() || report.hashesMatched == report.cards, "a clean pair matches every card");
    }
    check(report.problems.size() <= report.problemCount, "no more problems shown than found");
    return 0;
}
