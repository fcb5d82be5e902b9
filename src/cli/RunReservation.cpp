/*
 * Carries a run's reservation of card numbers in the register through its life: the constructor
 * records a planned batch under OverlapPolicy::Refuse, issue marks it issued with the file's
 * facts, complete keeps it, and abandon voids it. issued_ and kept_ make issue and abandon act at
 * most once, and voidedUnderRun_ records that the batch was void when issue came. After the
 * constructor, register errors become warning strings rather than exceptions.
 */
#include "cli/RunReservation.h"

#include "cli/BatchText.h"
#include "platform/ProcessMark.h"
#include "register/BatchOrigins.h"
#include "register/RegisterError.h"

namespace cardgen {

RunReservation::RunReservation(const std::string& location, const BatchDescription& batch, Actor actor,
                               const std::string& validUntil)
    : register_(std::make_unique<BatchRegister>(connectRegister(location))), actor_(std::move(actor)) {
    // validUntil and the process mark go on the record before it is recorded, so the reservation
    // carries them from the start.
    BatchRecord record = batchOf(IssuedBatch::planned(batch), "cli", actor_);
    record.validUntil = validUntil;
    record.runProcess = thisProcessMark();
    const RecordOutcome outcome = register_->record(std::move(record), OverlapPolicy::Refuse);
    id_ = outcome.id;
    overlap_ = outcome.overlap;
}

template <typename Step> std::string RunReservation::attempt(const std::string& doing, Step step) {
    try {
        step();
        return "";
    } catch (const RegisterError& error) {
        return "warning: could not " + doing + " batch " + std::to_string(id_) + " in the register: " + error.what();
    }
}

void RunReservation::writesFile(const std::filesystem::path& path, std::shared_ptr<ListDigest> digest) {
    std::error_code ignored;
    // When absolute() fails it yields an empty path, and the path as given is kept instead.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    file_ = absolute.empty() ? path : absolute;
    digest_ = std::move(digest);
}

std::string RunReservation::issue() {
    if (issued_) {
        return "";
    }
    issued_ = true;
    bool held = true;
    // held starts true, so when markIssued throws the run only gets a warning and is not treated
    // as voided.
    std::string warning = attempt("keep", [&] {
        held = file_ ? register_->markIssued(id_, FileFacts{file_->string(), digest_->size(), digest_->sha256()})
                     : register_->markIssued(id_, std::nullopt);
    });
    // markIssued returning false means the batch is void. The voider and reason are fetched as a
    // courtesy and simply left out if that lookup fails too.
    if (!held) {
        voidedUnderRun_ = true;
        std::string how;
        try {
            if (const std::optional<BatchRecord> batch = register_->find(id_)) {
                how = " by " + batch->voidedBy + " (" + batch->voidReason + ")";
            }
        } catch (const RegisterError&) {
        }
        voidedMessage_ = "batch " + std::to_string(id_) + " was made void in the register" + how +
                         " while this run wrote it; " +
                         (file_ ? "the list is not put in place" : "no line was written");
    }
    return warning;
}

void RunReservation::linesOut(std::span<const char> bytes) {
    // For a file nothing is kept here; it is kept only at complete, once committed whole.
    if (!file_ && !bytes.empty()) {
        kept_ = true; // on a stream, the numbers are out with the first line
    }
}

std::string RunReservation::complete() {
    std::string warning = issue();
    kept_ = true;
    return warning;
}

std::string RunReservation::abandon(const std::string& reason) {
    // Nothing to withdraw once the numbers are kept, or when someone else voided the batch
    // already.
    if (kept_ || voidedUnderRun_) {
        return "";
    }
    kept_ = true; // withdrawn once
    // The void is stamped with the time of abandoning, not of reserving.
    actor_.time = utcNow();
    return attempt("void", [&] { (void)register_->voidBatch(id_, reason, actor_); });
}

std::string overlapMessage(const Overlap& overlap, const std::string& location) {
    return "card number " + displayText(overlap.firstSharedCard) + " was issued already, in " +
           batchSummary(overlap.earlier) + " (register " + location + "); nothing written";
}

} // namespace cardgen
