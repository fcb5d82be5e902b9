// `batches audit --expect SEQ:HASH`: any bytes as the option's text.
#include "FuzzCheck.h"
#include "cli/LifeOptionReaders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using cardgen::fuzz::check;

// True for empty text as well.
bool allOf(std::string_view text, std::string_view allowed) {
    return std::all_of(text.begin(), text.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

// What `audit --head` prints: a seq from 1 without leading zeros, a colon, 64 lowercase hex digits.
bool isHeadLine(std::string_view text) {
    const std::size_t colon = text.find(':');
    // A colon at 0 leaves no seq, a colon past 18 means more than 18 digits, and a leading '0'
    // turns away both "0" and padded seqs such as "07".
    if (colon == std::string_view::npos || colon == 0 || colon > 18 || text[0] == '0') {
        return false;
    }
    const std::string_view hash = text.substr(colon + 1);
    // For example, "12:" followed by 64 of 0-9 and a-f passes; a single uppercase hex digit fails.
    return allOf(text.substr(0, colon), "0123456789") && hash.size() == 64 && allOf(hash, "0123456789abcdef");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<cardgen::KeptEvent> kept = cardgen::keptEventOfOption(text);
    // One way only: a head line must be read back unchanged, while other texts may also be taken
    // as long as the checks below hold.
    if (isHeadLine(text)) {
        check(kept && std::to_string(kept->seq) + ":" + kept->hash == text, "what audit --head prints is taken as it is");
    }
    if (kept) {
        check(kept->seq >= 1, "events count from 1");
        check(kept->hash.size() == 64 && allOf(kept->hash, "0123456789abcdef"), "the hash is 64 lowercase hex digits");
        check(text.ends_with(":" + kept->hash), "the hash is the text after the colon");
    }
    return 0;
}
