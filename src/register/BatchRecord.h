#pragma once

#include "engine/BatchState.h"
#include "engine/DigitBlock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cardgen {

// A written list as it was written.
struct FileFacts {
    std::string path;
    std::int64_t size = 0;
    std::string sha256; // lower-case hex
};

// One batch of the register. Codes are the bytes the lines hold (GBK).
struct BatchRecord {
    std::int64_t id = 0;
    std::string createdAt; // UTC, 2026-01-31T12:00:00Z
    std::string user;
    std::string host;
    std::string frontEnd; // "cli" or "window"
    std::string faceValueCode;
    std::string batchCode;
    std::int64_t count = 0;
    std::string passwordMode;
    std::int32_t passwordLength = 0;
    bool noLookalikes = false; // drawn without the characters mistaken for one another
    std::string checkScheme;   // the check character's scheme; empty for none
    std::string runProcess;    // the command-line run that reserved it, on `host` (see ProcessMark); may be empty
    std::optional<FileFacts> file;
    std::vector<DigitBlock> blocks; // normalized
    BatchState state = BatchState::Pending;
    std::string validUntil; // the last day (UTC) its cards may be redeemed, 2026-12-31; empty for no end
    std::string voidReason;
    std::string voidedBy; // user@host
    std::string voidedAt;
    // Set when the batch was recorded although it repeats numbers of an earlier one.
    std::optional<std::int64_t> overlapBatch;
    std::string overlapCard;
};

// Who acts, where and when, as a batch or a void records it.
struct Actor {
    std::string user;
    std::string host;
    std::string time; // UTC, as createdAt

    [[nodiscard]] static Actor ofThisProcess();
};

[[nodiscard]] std::string utcNow();

} // namespace cardgen
