// `--valid-until DATE` and `batches valid-until ID DATE`: any bytes as the date,
// held against the standard library's calendar.
#include "FuzzCheck.h"
#include "text/CivilDate.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// The caller keeps at + length within text; isDayOfTheCalendar checks that the size is 10 before
// any call.
bool digitsAt(std::string_view text, std::size_t at, std::size_t length) {
    return std::all_of(text.begin() + at, text.begin() + at + length, [](char c) { return c >= '0' && c <= '9'; });
}

// Expects only digits there; four digits reach at most 9999, well within int.
int numberAt(std::string_view text, std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The reference rule: exactly ten bytes, with dashes at offsets 4 and 7 and digits everywhere
// else.
bool isDayOfTheCalendar(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digitsAt(text, 0, 4) || !digitsAt(text, 5, 2) ||
        !digitsAt(text, 8, 2)) {
        return false;
    }
    const std::chrono::year_month_day date{std::chrono::year(numberAt(text, 0, 4)),
                                           std::chrono::month(static_cast<unsigned>(numberAt(text, 5, 2))),
                                           std::chrono::day(static_cast<unsigned>(numberAt(text, 8, 2)))};
    // ok() rejects month 13, day 00 and 2023-02-29; the year test then rules out 0000, which ok()
    // lets through.
    return date.ok() && date.year() >= std::chrono::year(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Both answers must agree on every input, whether it is accepted or refused.
    cardgen::fuzz::check(cardgen::isCalendarDate(text) == isDayOfTheCalendar(text),
                         "a date is YYYY-MM-DD naming a day of the calendar from year 1");
    return 0;
}
