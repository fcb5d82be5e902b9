#include "cli/RegisterMatch.h"

#include "cli/BatchText.h"
#include "text/Gbk.h"

namespace cardgen {

namespace {

// The card number as the register keeps it, or nothing when it cannot be GBK.
std::optional<std::string> registerCard(std::string card, const VerifyReport& report) {
    if (report.encoding == CardEncoding::Utf8) {
        std::optional<TextValue> gbk = gbkFromUtf8(card);
        if (!gbk) {
            return std::nullopt;
        }
        card = gbk->bytes();
    }
    // Runs record card numbers as made, before their check character is appended.
    if (report.checkCharacter && !card.empty()) {
        card.pop_back();
    }
    return card;
}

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
    std::vector<DigitBlock> blocks;
    for (const CardNumberRanges::Range& range : report.everyRange) {
        const std::optional<std::string> first = registerCard(range.first, report);
        const std::optional<std::string> last = registerCard(range.last, report);
        if (!first || !last) {
            return std::nullopt;
        }
        DigitBlock block = blockOfCard(*first);
        const DigitBlock end = blockOfCard(*last);
        if (!block.sameKey(end)) {
            return std::nullopt;
        }
        block.high = end.high;
        blocks.push_back(std::move(block));
    }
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
            if (blocks && batch.blocks == *blocks) {
                return {batch, batchSummary(batch) + " (" + std::string(stateName(batch.state)) + ")"};
            }
            live = live != nullptr ? live : &batch;
        }
    }
    if (live != nullptr) {
        return {std::nullopt, "the card numbers differ from " + batchSummary(*live) + ", written as this file: it holds " +
                                  rangesOf(live->blocks) + ", the list " + (blocks ? rangesOf(*blocks) : "others")};
    }
    const BatchRecord& voided = batches.back();
    return {std::nullopt, batchSummary(voided) + ", written as this file, is void (" + voided.voidReason +
                              "): its card numbers may have been issued again"};
}

} // namespace cardgen
