/*
 * Matches a verified list against the register. The file's SHA-256 finds the batches written as
 * that file, and the list's card-number blocks, turned into the register's GBK form, pick out the
 * one that holds them. When none matches, the message says whether a live batch holds other
 * numbers or only a void one remains.
 */
#include "cli/RegisterMatch.h"

#include "cli/BatchText.h"
#include "text/Gbk.h"

namespace cardgen {

namespace {

// Renders blocks as comma-separated ranges, for example "A1 to A9, B5", giving a single card when
// low equals high and "none" for no blocks.
std::string rangesOf(const std::vector<DigitBlock>& blocks) {
    std::string text;
    for (const DigitBlock& block : blocks) {
        text += (text.empty() ? "" : ", ") + displayText(block.firstCard());
        if (block.low != block.high) {
            text += " to " + displayText(block.lastCard());
        }
    }
    return text.empty() ? "none" : text;
}

} // namespace

std::optional<std::vector<DigitBlock>> registerBlocksOf(const VerifyReport& report) {
    if (report.encoding != CardEncoding::Utf8) {
        return report.blocks;
    }
    // Digits are the same bytes in both encodings: only the stems change, and with them the order.
    std::vector<DigitBlock> blocks = report.blocks;
    for (DigitBlock& block : blocks) {
        const std::optional<TextValue> gbk = gbkFromUtf8(block.stem);
        if (!gbk) {
            return std::nullopt;
        }
        block.stem = gbk->bytes();
    }
    // Re-sorted because GBK stems can order differently from UTF-8 ones, and the register's blocks
    // are compared with ==.
    return normalizeBlocks(std::move(blocks));
}

RegisterMatch matchInRegister(BatchRegister& reg, const std::string& sha256, const VerifyReport& report) {
    const std::vector<BatchRecord> batches = reg.withFile(sha256);
    if (batches.empty()) {
        return {std::nullopt, "no batch in the register " + reg.location() + " was written as this file (SHA-256 " +
                                  sha256 + ")"};
    }
    const std::optional<std::vector<DigitBlock>> blocks = registerBlocksOf(report);
    const BatchRecord* live = nullptr;
    for (const BatchRecord& batch : batches) {
        if (batch.state != BatchState::Void) {
            // A list that cannot be GBK matches no batch, but a live batch is still found for the
            // mismatch message.
            if (blocks && batch.blocks == *blocks) {
                return {batch, batchSummary(batch) + " (" + std::string(stateName(batch.state)) + ")"};
            }
            // Keeps the first non-void batch, which the mismatch message names.
            live = live != nullptr ? live : &batch;
        }
    }
    if (live != nullptr) {
        return {std::nullopt, "the card numbers differ from " + batchSummary(*live) + ", written as this file: it holds " +
                                  rangesOf(live->blocks) + ", the list " + (blocks ? rangesOf(*blocks) : "others")};
    }
    // Only void batches remain here; the last of them is the one reported.
    const BatchRecord& voided = batches.back();
    return {std::nullopt, batchSummary(voided) + ", written as this file, is void (" + voided.voidReason +
                              "): its card numbers may have been issued again"};
}

} // namespace cardgen
