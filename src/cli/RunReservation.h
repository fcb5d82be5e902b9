#pragma once

#include "engine/BatchDescription.h"
#include "register/BatchRegister.h"
#include "files/ListDigest.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace cardgen {

// A generating run's hold on its card numbers in the register, taken before the
// first line is written and marked with this process, so that it is not voided
// while the run lives. Issued just before the lines go out (a file takes its name,
// or the first line goes to a stream), unless someone voided it meanwhile; kept
// once they are out; withdrawn (made void, with the reason) when they never are.
// The constructor throws RegisterError; the later steps give a warning for the user
// instead, since the lines are already on their way.
class RunReservation {
public:
    // Opens the register at location and reserves; overlap() tells whether it was refused.
    RunReservation(const std::string& location, const BatchDescription& batch, Actor actor,
                   const std::string& validUntil = {});

    [[nodiscard]] const std::optional<Overlap>& overlap() const noexcept { return overlap_; }
    [[nodiscard]] std::string location() const { return register_->location(); }
    // The batch's id in the register.
    [[nodiscard]] std::int64_t id() const noexcept { return id_; }

    // The lines go to this file, committed whole at the end, with the digest of what
    // went out in it; otherwise they stream.
    void writesFile(const std::filesystem::path& path, std::shared_ptr<ListDigest> digest);
    // Each piece of the list once written. A stream keeps its numbers with its first line.
    void linesOut(std::span<const char> bytes);
    // A stream whose first line is not out yet.
    [[nodiscard]] bool awaitsFirstLine() const noexcept { return !file_ && !issued_; }
    // Just before the lines go out: issued (a file with its path, size and SHA-256),
    // unless the batch was voided meanwhile (see voidedUnderRun). Once only.
    [[nodiscard]] std::string issue();
    [[nodiscard]] bool voidedUnderRun() const noexcept { return voidedUnderRun_; }
    // Says who voided the batch, and that the lines do not go out.
    [[nodiscard]] const std::string& voidedMessage() const noexcept { return voidedMessage_; }
    // The lines are out: issued if not yet, and kept.
    [[nodiscard]] std::string complete();
    // The lines never went out whole: void with the reason, unless kept already.
    [[nodiscard]] std::string abandon(const std::string& reason);

private:
    template <typename Step> std::string attempt(const std::string& doing, Step step);

    std::unique_ptr<BatchRegister> register_;
    Actor actor_;
    std::int64_t id_ = 0;
    std::optional<Overlap> overlap_;
    std::optional<std::filesystem::path> file_;
    std::shared_ptr<ListDigest> digest_;
    bool issued_ = false;
    bool kept_ = false;
    bool voidedUnderRun_ = false;
    std::string voidedMessage_;
};


// The message for a refused run: which batch holds which number first.
[[nodiscard]] std::string overlapMessage(const Overlap& overlap, const std::string& location);

} // namespace cardgen
