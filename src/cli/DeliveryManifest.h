#pragma once

#include "engine/BatchDescription.h"
#include "files/ListLayout.h"
#include "sealing/Manifest.h"
#include "sealing/PartedSink.h"
#include "sealing/SealingKeys.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace cardgen {

// A delivery run's files: -o itself, or its parts of linesPerPart lines (0: one file).
[[nodiscard]] std::vector<std::filesystem::path> deliveryPaths(const std::filesystem::path& output,
                                                               std::int64_t count, std::int64_t linesPerPart);

// What a delivery run made, for its manifest.
struct DeliveryFacts {
    const BatchDescription* batch = nullptr;
    ListLayout layout;
    const SealingKeys* keys = nullptr; // none: not sealed
    std::optional<std::int64_t> registerBatch;
    std::int64_t linesPerPart = 0; // 0: one file
};

[[nodiscard]] Manifest deliveryManifest(const DeliveryFacts& facts, std::span<const PartSummary> parts,
                                        const std::string& listSha256);

} // namespace cardgen
