#pragma once

#include "usecases/ExportRecorder.h"

#include <functional>
#include <string>

namespace cardgen {

// Records each list the window exports in the register of issued batches: the
// batch as the run made it (codes, password settings, card numbers), the file's
// path, size and SHA-256. The same bytes again are the same batch. Numbers issued
// before are recorded with the overlap marked and reported; a register that cannot
// be used is reported, and the list stays saved either way. An empty list issues
// nothing and is not recorded.
class ExportRegistration final : public ExportRecorder {
public:
    // location gives the register at each export: CARDGEN_REGISTER, else the default file.
    explicit ExportRegistration(std::function<std::string()> location = registerOfThisProcess);

    [[nodiscard]] std::optional<TextValue> recordExport(const std::filesystem::path& path,
                                                        std::span<const unsigned char> bytes,
                                                        const IssuedBatch& batch) override;

    [[nodiscard]] static std::string registerOfThisProcess();

private:
    std::function<std::string()> location_;
};

} // namespace cardgen
