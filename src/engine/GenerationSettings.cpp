/*
 * Fills the defaults: digit passwords of eight characters, fifty lines, and fixed starting
 * sequence, face-value and batch codes.
 */
#include "engine/GenerationSettings.h"

namespace cardgen {

GenerationSettings startingSettings() {
    GenerationSettings settings;
    settings.passwordMode = PasswordMode::Digits;
    settings.passwordLength = 8;
    settings.count = 50;
    settings.sequenceText = TextValue("00001");
    settings.faceValueCode = TextValue("56M5F");
    settings.batchCode = TextValue("A1B2C");
    return settings;
}

} // namespace cardgen
