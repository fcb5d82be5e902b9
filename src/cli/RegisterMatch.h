#pragma once

#include "register/BatchRegister.h"
#include "verify/ListVerifier.h"

#include <optional>
#include <string>
#include <vector>

namespace cardgen {

// What the register says of a checked list: the live batch it went out as, or why there is none.
struct RegisterMatch {
    std::optional<BatchRecord> batch; // the batch, when the list is one the register holds
    std::string message;              // the batch in a line, or the problem
};

// The card numbers of a list as the register holds them: GBK bytes without the check
// character, in normalized blocks. Nothing when a card number cannot be GBK.
[[nodiscard]] std::optional<std::vector<DigitBlock>> registerBlocksOf(const VerifyReport& report);

// Looks for a batch whose file has the list's SHA-256 and whose card numbers are the
// list's (report made with everyBlock).
[[nodiscard]] RegisterMatch matchInRegister(BatchRegister& reg, const std::string& sha256, const VerifyReport& report);

} // namespace cardgen
