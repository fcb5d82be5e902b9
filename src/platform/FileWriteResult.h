#pragma once

#include <string>
#include <utility>

namespace cardgen {

struct FileWriteResult {
    FileWriteResult() noexcept = default;
    // An errno, and what to say instead of the system's text for it.
    FileWriteResult(int errorNumber, std::string explanation = {}) noexcept // NOLINT: {errno} reads well
        : error(errorNumber), detail(std::move(explanation)) {}

    int error = 0; // errno of the step that failed; 0 when the file was written
    // Says more than the system's text where it can (which folder, which link); may be empty.
    std::string detail;

    [[nodiscard]] bool written() const noexcept { return error == 0; }
    // The detail, else the system's description of the error, for the user.
    [[nodiscard]] std::string reason() const;
};

} // namespace cardgen
