/*
 * Turns what a run made into the BatchRecord the register stores. batchOf copies the actor, the
 * front end, the codes as raw bytes, the password settings, the check scheme's name and the issued
 * digit ranges. batchOfRun builds a description for a command-line run from the starting settings
 * and passes it through batchOf as "cli".
 */
#include "register/BatchOrigins.h"

#include "engine/PasswordClass.h"

#include <algorithm>
#include <limits>

namespace cardgen {

BatchRecord batchOf(const IssuedBatch& issued, std::string frontEnd, const Actor& actor) {
    const BatchDescription& made = issued.description;
    BatchRecord batch;
    batch.createdAt = actor.time;
    batch.user = actor.user;
    batch.host = actor.host;
    batch.frontEnd = std::move(frontEnd);
    batch.faceValueCode = made.faceValueCode.bytes();
    batch.batchCode = made.batchCode.bytes();
    batch.count = issued.count;
    batch.passwordMode = modeName(made.passwordMode);
    batch.passwordLength = made.passwordLength;
    batch.noLookalikes = made.noLookalikes;
    // Without a check scheme the field stays empty, which the register writes as NULL.
    if (made.checkScheme) {
        batch.checkScheme = checkSchemeName(*made.checkScheme);
    }
    batch.blocks = issued.ranges;
    return batch;
}

BatchRecord batchOfRun(std::string_view faceValueCode, std::string_view batchCode, std::string_view sequenceText,
                       std::int64_t count, const Actor& actor) {
    BatchDescription description = startingDescription();
    description.faceValueCode = TextValue::fromTrustedBytes(std::string(faceValueCode));
    description.batchCode = TextValue::fromTrustedBytes(std::string(batchCode));
    description.sequenceText = TextValue::fromTrustedBytes(std::string(sequenceText));
    // The count is clamped to the int32 range, so 3000000000 becomes 2147483647 and a negative
    // count becomes 0.
    description.count = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::int32_t>::max()));
    return batchOf(IssuedBatch::planned(description), "cli", actor);
}

} // namespace cardgen
