#pragma once

#include <optional>
#include <string>

namespace cardgen {

// The register named for this run: the --register option wins over the
// CARDGEN_REGISTER variable; an empty value names none.
[[nodiscard]] std::optional<std::string> namedRegister(const std::optional<std::string>& option,
                                                       const char* environment);

// The register used when none is named: $XDG_DATA_HOME/cardgen/register.sqlite, or
// ~/.local/share/cardgen/register.sqlite when that is unset or not absolute.
[[nodiscard]] std::string defaultRegisterPath(const char* xdgDataHome, const char* home);

// The same for this process's environment.
[[nodiscard]] std::string defaultRegisterPath();

} // namespace cardgen
