/*
 * Converts between Gregorian dates and day numbers with 400-year eras whose years start on 1
 * March. On top of that, it checks date strings by round trip and builds fractional date-times.
 */
#include "text/CivilDate.h"

#include <charconv>

namespace cardgen {

namespace {

// Days from 1899-12-30 to 0000-03-01, the start of the 400-year cycles counted below.
constexpr std::int64_t cycleStartOffset = 693899;
constexpr std::int64_t daysPer400Years = 146097;

} // namespace

std::int64_t dayNumberFromDate(CivilDate date) noexcept {
    // Years start on 1 March so that the leap day falls at the end of one.
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    // Floor division for negative years: year -1 falls in era -1, not era 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t shiftedMonth = date.month > 2 ? date.month - 3 : date.month + 9;
    // March to July is 153 days, so this counts the days before the month from March: shiftedMonth
    // 9, December, gives 275.
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For day 0 itself, era 4 and dayOfEra 109511 add up to 693899, which the offset cancels.
    return era * daysPer400Years + dayOfEra - cycleStartOffset;
}

CivilDate dateFromDayNumber(std::int64_t dayNumber) noexcept {
    const std::int64_t days = dayNumber + cycleStartOffset;
    const std::int64_t era = (days >= 0 ? days : days - (daysPer400Years - 1)) / daysPer400Years;
    const std::int64_t dayOfEra = days - era * daysPer400Years;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    CivilDate date;
    // January and February belong to the next calendar year, because shifted years start in March.
    date.year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    date.month = static_cast<int>(month);
    date.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    return date;
}

bool isCalendarDate(std::string_view text) noexcept {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    const auto part = [&](std::size_t at, std::size_t length) {
        int value = 0;
        const auto [end, failure] = std::from_chars(text.data() + at, text.data() + at + length, value);
        // Non-digits or a field that ends early give -1, which the range checks reject.
        return failure == std::errc() && end == text.data() + at + length ? value : -1;
    };
    const CivilDate date{part(0, 4), part(5, 2), part(8, 2)};
    // A day that does not exist, such as a 30th of February, comes back from the round trip as
    // another date and fails.
    return date.year >= 1 && date.month >= 1 && date.day >= 1 && dateFromDayNumber(dayNumberFromDate(date)) == date;
}

DateTimeValue dateTimeFromParts(CivilDate date, int secondOfDay) noexcept {
    const auto dayNumber = static_cast<double>(dayNumberFromDate(date));
    // Second 43200 is half a day, so noon of day -1 gives -1.5.
    const double timeOfDay = secondOfDay / 86400.0;
    // Before day 0 the time of day is the size of the fraction, so it counts away from zero.
    return dayNumber < 0 ? dayNumber - timeOfDay : dayNumber + timeOfDay;
}

} // namespace cardgen
