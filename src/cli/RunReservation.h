#pragma once

#include "core/GenerationSettings.h"
#include "register/BatchRegister.h"

#include <memory>
#include <optional>
#include <string>

namespace cardgen {

// A generating run's hold on its card numbers in the register, taken before the
// first line is written. Kept once the lines are out (a committed file, or the
// first line on a stream); withdrawn (made void, with the reason) when they never
// are. All calls may throw RegisterError.
class RunReservation {
public:
    // Opens the register at location and reserves; overlap() tells whether it was refused.
    RunReservation(const std::string& location, const GenerationSettings& settings, const Actor& actor);

    [[nodiscard]] const std::optional<Overlap>& overlap() const noexcept { return overlap_; }
    [[nodiscard]] std::int64_t id() const noexcept { return id_; }
    [[nodiscard]] std::string location() const { return register_->location(); }

    void keep(const std::optional<FileFacts>& file);
    void withdraw(const std::string& reason, const Actor& actor);

private:
    std::unique_ptr<BatchRegister> register_;
    std::int64_t id_ = 0;
    std::optional<Overlap> overlap_;
};

// The batch a run of these settings makes, as the register records it.
[[nodiscard]] BatchRecord batchOfSettings(const GenerationSettings& settings, const Actor& actor);

// The message for a refused run: which batch holds which number first.
[[nodiscard]] std::string overlapMessage(const Overlap& overlap, const std::string& location);

} // namespace cardgen
