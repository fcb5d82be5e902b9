/*
 * Turns the engine's search for a character the chosen check scheme cannot cover into one message,
 * shown in UTF-8, that names the scheme, the part and the character.
 */
#include "cli/CheckCharacterRefusal.h"

#include "engine/CardNumber.h"
#include "engine/UnprotectedCharacter.h"
#include "text/Gbk.h"

#include <utility>

namespace cardgen {

std::string checkCharacterRefusal(const BatchDescription& batch) {
    if (!batch.checkScheme) {
        return {};
    }
    const CheckScheme scheme = *batch.checkScheme;
    const TextValue& faceValueCode = batch.faceValueCode;
    const TextValue& batchCode = batch.batchCode;
    const TextValue& sequenceText = batch.sequenceText;
    // The first line's running number is the only one that can be negative.
    const TextValue sequencePart = formatSequence(sequenceText, 1);
    const std::optional<UnprotectedCharacter> found =
        findUnprotectedCharacter(scheme, faceValueCode.bytes(), batchCode.bytes(), sequencePart.bytes());
    if (!found) {
        return {};
    }
    // The part found picks which text is quoted; any part other than face-value or batch code is
    // the running number.
    const TextValue& part = found->part == CardNumberPart::FaceValueCode ? faceValueCode
                            : found->part == CardNumberPart::BatchCode   ? batchCode
                                                                         : sequencePart;
    // Only ISO 7064 MOD 37,36 is described as taking letters; every other scheme is described as
    // taking digits alone.
    return "--check-char " + std::string(checkSchemeName(scheme)) + " takes card numbers of " +
           (scheme == CheckScheme::Iso7064Mod37_36 ? "letters and digits" : "digits") + " alone, but the " +
           std::string(cardNumberPartName(found->part)) + " '" + utf8FromGbk(part) + "' holds '" +
           utf8FromGbk(TextValue::fromTrustedBytes(found->character)) + "'";
}

} // namespace cardgen
