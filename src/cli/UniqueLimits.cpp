/*
 * Decides whether a --unique run may start: the count must stay within half of the possible
 * passwords, and the password set's memory within half of the machine's memory and of the control
 * group's limit.
 */
#include "cli/UniqueLimits.h"

#include "cli/CliOptions.h"
#include "cli/UniquePasswordSet.h"
#include "engine/PasswordClass.h"

#include <cmath>
#include <cstdio>

namespace cardgen {

namespace {

std::string gibibytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
    return text;
}

std::string whole(double value) {
    char text[48];
    // %.0f prints a double without an exponent, so a huge count of passwords shows all its digits.
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

} // namespace

double distinctPasswords(PasswordMode mode, std::int32_t length, bool withoutLookalikes) {
    const double characters = static_cast<double>(passwordTable(mode, withoutLookalikes).characters().size());
    // A length under 1 counts as a single password; a class of 10 characters at length 6 gives
    // 10^6 = 1,000,000.
    return length < 1 ? 1 : std::pow(characters, length);
}

std::string uniqueRefusal(const BatchDescription& settings, std::uint64_t physicalMemory,
                          std::optional<std::uint64_t> cgroupLimit) {
    const bool withoutLookalikes = settings.noLookalikes;
    // A count of zero or less becomes 0, which none of the checks below refuses.
    const double count = settings.count > 0 ? settings.count : 0;
    const double distinct =
        distinctPasswords(settings.passwordMode, settings.passwordLength, withoutLookalikes);
    // With 1,000,000 distinct passwords, at most 500,000 lines are allowed; 500,001 is refused.
    if (count > std::floor(distinct / 2)) {
        return "--unique: there are only " + whole(distinct) + " different " +
               std::string(modeName(settings.passwordMode)) + (withoutLookalikes ? " look-alike-free" : "") +
               " passwords of length " + std::to_string(settings.passwordLength) +
               "; --count can be at most " + whole(std::floor(distinct / 2)) +
               " (half of them) with this --mode and --length";
    }
    const double needed = count * static_cast<double>(UniquePasswordSet::kBytesPerPassword);
    // The control-group limit counts only when it is below the known physical memory, or when that
    // is unknown; otherwise the physical check below is the tighter one.
    if (cgroupLimit && (physicalMemory == 0 || *cgroupLimit < physicalMemory) &&
        needed > static_cast<double>(*cgroupLimit) / 2) {
        return "--unique: " + whole(count) + " lines need about " + gibibytes(needed) +
               " of memory, more than half of the " + gibibytes(static_cast<double>(*cgroupLimit)) +
               " that this process's control group may use";
    }
    // An unknown size (0) is no reason to refuse.
    if (physicalMemory != 0 && needed > static_cast<double>(physicalMemory) / 2) {
        return "--unique: " + whole(count) + " lines need about " + gibibytes(needed) +
               " of memory, more than half of this machine's " +
               gibibytes(static_cast<double>(physicalMemory));
    }
    return {};
}

} // namespace cardgen
