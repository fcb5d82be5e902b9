#include "cli/RunReservation.h"

#include "cli/BatchText.h"
#include "cli/CliOptions.h"
#include "register/BatchOrigins.h"

namespace cardgen {

BatchRecord batchOfSettings(const GenerationSettings& settings, const Actor& actor) {
    BatchRecord batch = batchOfRun(settings.faceValueCode.bytes(), settings.batchCode.bytes(),
                                   settings.sequenceText.bytes(), settings.count, actor);
    batch.passwordMode = modeName(settings.passwordMode);
    batch.passwordLength = settings.passwordLength;
    return batch;
}

RunReservation::RunReservation(const std::string& location, const GenerationSettings& settings, const Actor& actor)
    : register_(std::make_unique<BatchRegister>(connectRegister(location))) {
    const RecordOutcome outcome = register_->record(batchOfSettings(settings, actor), OverlapPolicy::Refuse);
    id_ = outcome.id;
    overlap_ = outcome.overlap;
}

void RunReservation::keep(const std::optional<FileFacts>& file) {
    register_->markIssued(id_, file);
}

void RunReservation::withdraw(const std::string& reason, const Actor& actor) {
    register_->voidBatch(id_, reason, actor);
}

std::string overlapMessage(const Overlap& overlap, const std::string& location) {
    return "card number " + displayText(overlap.firstSharedCard) + " was issued already, in " +
           batchSummary(overlap.earlier) + " (register " + location + "); nothing written";
}

} // namespace cardgen
