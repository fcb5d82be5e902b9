#pragma once

#include "usecases/ExportRecorder.h"

#include <functional>
#include <string>

namespace cardgen {

// Records each list the window exports in the register of issued batches: its
// card numbers found by scanning the bytes, the window's codes and password
// settings, the file's path, size and SHA-256. The same bytes again are the same
// batch. Numbers issued before are recorded with the overlap marked and reported;
// a register that cannot be used is reported, and the list stays saved either way.
// A list without card numbers issues nothing and is not recorded.
class ExportRegistration final : public ExportRecorder {
public:
    // location gives the register at each export: CARDGEN_REGISTER, else the default file.
    explicit ExportRegistration(std::function<std::string()> location = registerOfThisProcess);

    [[nodiscard]] std::optional<TextValue> recordExport(const std::filesystem::path& path,
                                                        std::span<const unsigned char> bytes,
                                                        UiPort& port) override;

    [[nodiscard]] static std::string registerOfThisProcess();

private:
    std::function<std::string()> location_;
};

} // namespace cardgen
