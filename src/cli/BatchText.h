#pragma once

#include "register/BatchRecord.h"

#include <string>
#include <vector>

namespace cardgen {

// The register's batches as the command line shows them. Codes and card numbers
// are stored as GBK bytes and shown as UTF-8.
[[nodiscard]] std::string displayText(const std::string& gbk);
// "batch 12 of 2026-01-31T12:00:00Z by clerk on desk7"
[[nodiscard]] std::string batchSummary(const BatchRecord& batch);
// One line per batch under a header, columns aligned.
[[nodiscard]] std::string batchTable(const std::vector<BatchRecord>& batches);
// Every field of one batch, one per line, its ranges last.
[[nodiscard]] std::string batchDetails(const BatchRecord& batch);
[[nodiscard]] std::string batchJson(const BatchRecord& batch);
[[nodiscard]] std::string batchesJson(const std::vector<BatchRecord>& batches);

} // namespace cardgen
