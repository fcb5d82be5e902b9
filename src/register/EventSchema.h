#pragma once

#include "register/RegisterSchema.h"

#include <string>
#include <vector>

namespace cardgen {

// The statements that add the event log, the cards locked on their own and the
// batches' validity; the log refuses UPDATE and DELETE by triggers.
[[nodiscard]] std::vector<std::string> eventLogSchema(const SqlDialect& dialect);

} // namespace cardgen
