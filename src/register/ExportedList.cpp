/*
 * Turns an exported list's bytes into a batch record: its scanned card blocks plus the file's size
 * and SHA-256.
 */
#include "register/ExportedList.h"

#include "register/ListScan.h"
#include "register/Sha256.h"

namespace cardgen {

BatchRecord batchOfExportedList(std::string_view bytes, const std::string& path, const Actor& actor) {
    ScannedList scanned = scanList(bytes);
    BatchRecord batch;
    batch.createdAt = actor.time;
    batch.user = actor.user;
    batch.host = actor.host;
    batch.frontEnd = "window";
    // Counts lines that hold a card number, so a card given twice counts twice, though the blocks
    // hold it once.
    batch.count = scanned.lines;
    batch.blocks = std::move(scanned.blocks);
    batch.file = FileFacts{path, static_cast<std::int64_t>(bytes.size()), Sha256::of(bytes)};
    return batch;
}

} // namespace cardgen
