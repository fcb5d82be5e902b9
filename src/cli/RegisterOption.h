#pragma once

#include "cli/OptionTable.h"
#include "register/PostgresConnection.h"

namespace cardgen {

// --register REG. A password in it would be there for every user to read (ps) for the
// whole run, so it is refused with where to put it instead.
template <typename Target> auto keepRegister(std::optional<std::string> Target::*member) {
    return [member](Target& target, OptionValue value) {
        if (holdsPassword(std::string(value.text))) {
            return std::string("the URI of --register holds a password, which every user of this machine can read "
                               "while the run lasts: put it in ~/.pgpass or PGPASSWORD, or give the URI in "
                               "CARDGEN_REGISTER");
        }
        target.*member = std::string(value.text);
        return std::string();
    };
}

} // namespace cardgen
