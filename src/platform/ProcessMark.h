#pragma once

#include <string>
#include <string_view>

namespace cardgen {

// A running process as this host knows it: its id and when it started (in clock
// ticks since boot), so that a later process given the same id is not taken for it.
[[nodiscard]] std::string thisProcessMark();

// Whether the process so marked still runs on this host.
[[nodiscard]] bool processMarkAlive(std::string_view mark);

} // namespace cardgen
