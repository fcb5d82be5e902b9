/*
 * Builds the batch the window opens with: eight-digit passwords, fifty lines, and five-character
 * sample codes and starting sequence.
 */
#include "engine/BatchDescription.h"

namespace cardgen {

BatchDescription startingDescription() {
    BatchDescription description;
    description.passwordMode = PasswordMode::Digits;
    description.passwordLength = 8;
    description.count = 50;
    description.sequenceText = TextValue("00001");
    description.faceValueCode = TextValue("56M5F");
    description.batchCode = TextValue("A1B2C");
    return description;
}

} // namespace cardgen
