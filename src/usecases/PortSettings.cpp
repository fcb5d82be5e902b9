/*
 * Reads batch settings through UiPort: radios are tested in modeRadios order, and number boxes go
 * through toNumber, then realToInt.
 */
#include "usecases/PortSettings.h"

#include "usecases/ControlNames.h"
#include "text/NumberConversions.h"

namespace cardgen {

PasswordMode readPasswordMode(UiPort& port) {
    PasswordMode mode = PasswordMode::Digits;
    for (const auto& [radio, radioMode] : controls::modeRadios) {
        if (port.isChecked(radio)) {
            mode = radioMode;
        }
    }
    return mode;
}

std::int32_t readInteger(UiPort& port, std::string_view editBox) {
    return realToInt(toNumber(port.readText(editBox)));
}

} // namespace cardgen
