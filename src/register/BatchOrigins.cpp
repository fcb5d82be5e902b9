#include "register/BatchOrigins.h"

#include "engine/RunBlocks.h"
#include "register/ListScan.h"
#include "files/Sha256.h"

namespace cardgen {

namespace {

BatchRecord batchBy(const Actor& actor, std::string frontEnd) {
    BatchRecord batch;
    batch.createdAt = actor.time;
    batch.user = actor.user;
    batch.host = actor.host;
    batch.frontEnd = std::move(frontEnd);
    return batch;
}

} // namespace

BatchRecord batchOfRun(std::string_view faceValueCode, std::string_view batchCode, std::string_view sequenceText,
                       std::int64_t count, const Actor& actor) {
    BatchRecord batch = batchBy(actor, "cli");
    batch.faceValueCode = faceValueCode;
    batch.batchCode = batchCode;
    batch.count = count;
    batch.blocks = blocksOfRun(faceValueCode, batchCode, sequenceText, count);
    return batch;
}

BatchRecord batchOfExportedList(std::string_view bytes, const std::string& path, const Actor& actor) {
    ScannedList scanned = scanList(bytes);
    BatchRecord batch = batchBy(actor, "window");
    batch.count = scanned.lines;
    batch.blocks = std::move(scanned.blocks);
    batch.file = FileFacts{path, static_cast<std::int64_t>(bytes.size()), Sha256::of(bytes)};
    return batch;
}

} // namespace cardgen
