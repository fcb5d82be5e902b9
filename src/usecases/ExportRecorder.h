#pragma once

#include "engine/IssuedBatch.h"
#include "text/TextValue.h"

#include <filesystem>
#include <optional>
#include <span>

namespace cardgen {

// What becomes of a list once the export has written it: the window records it
// in the register of issued batches.
class ExportRecorder {
public:
    virtual ~ExportRecorder() = default;

    // Records the written bytes as the batch that made them; gives a message for the
    // user to read after the export's own, or nothing. Never throws: the list is saved
    // whatever happens here.
    [[nodiscard]] virtual std::optional<TextValue> recordExport(const std::filesystem::path& path,
                                                                std::span<const unsigned char> bytes,
                                                                const IssuedBatch& batch) = 0;
};

} // namespace cardgen
