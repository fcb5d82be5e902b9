#pragma once

#include "register/BatchLife.h"
#include "register/EventAudit.h"

#include <optional>
#include <string_view>

namespace cardgen {

// --cards FIRST-LAST: two card numbers of one length around the dash (a code may hold
// one too), as the lines write them; nothing when the text is not that.
[[nodiscard]] std::optional<CardSpan> cardSpanOfOption(std::string_view text);
// --expect SEQ:HASH as `audit --head` prints it: seq from 1, 64 lowercase hex digits.
[[nodiscard]] std::optional<KeptEvent> keptEventOfOption(std::string_view text);

} // namespace cardgen
