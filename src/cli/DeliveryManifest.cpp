/*
 * Builds what a delivery manifest records, and the file names of a list split into parts. Card
 * numbers are recomposed from the batch description by line index rather than read back from the
 * written list. deliveryManifest walks the parts in the order given, keeping a running line
 * offset, so the parts must come in the order their lines were written. The first and last card of
 * each part follow from the lines before it.
 */
#include "cli/DeliveryManifest.h"

#include "engine/CardNumber.h"
#include "engine/CheckCharacter.h"
#include "engine/IssuedBatch.h"
#include "register/BatchRecord.h"
#include "text/Gbk.h"

#include <algorithm>

namespace cardgen {

namespace {

// The card number of line `index` (from 0), with its check character, as GBK bytes.
std::string cardAt(const BatchDescription& batch, std::int64_t index) {
    // Line index 0 is running number 1, because the running number counts from one.
    const TextValue card = composeCardNumber(batch.faceValueCode, batch.batchCode, batch.sequenceText,
                                             static_cast<std::int32_t>(index + 1));
    std::string bytes(card.bytes());
    if (batch.checkScheme) {
        bytes += checkCharacter(*batch.checkScheme, bytes);
    }
    return bytes;
}

std::string utf8(std::string_view gbk) {
    return utf8FromGbk(TextValue(gbk));
}

} // namespace

std::vector<std::filesystem::path> deliveryPaths(const std::filesystem::path& output, std::int64_t count,
                                                 std::int64_t linesPerPart) {
    if (linesPerPart <= 0) {
        return {output};
    }
    // This is ceiling division: 250 lines at 100 per part give 3 parts. A count of 0 still gives
    // one part.
    const std::int64_t parts = std::max<std::int64_t>(1, (count + linesPerPart - 1) / linesPerPart);
    std::vector<std::filesystem::path> paths;
    for (std::int64_t part = 1; part <= parts; ++part) {
        paths.push_back(partPath(output, part, parts));
    }
    return paths;
}

Manifest deliveryManifest(const DeliveryFacts& facts, std::span<const PartSummary> parts,
                          const std::string& listSha256) {
    const BatchDescription& batch = *facts.batch;
    const Actor actor = Actor::ofThisProcess();
    Manifest manifest;
    manifest.time = actor.time;
    manifest.user = actor.user;
    manifest.host = actor.host;
    manifest.registerBatch = facts.registerBatch;
    manifest.faceValueCode = utf8FromGbk(batch.faceValueCode);
    manifest.batchCode = utf8FromGbk(batch.batchCode);
    manifest.count = batch.count;
    if (batch.count > 0) {
        manifest.firstCard = utf8(cardAt(batch, 0));
        manifest.lastCard = utf8(cardAt(batch, batch.count - 1));
        for (const DigitBlock& block : IssuedBatch::planned(batch).ranges) {
            manifest.ranges.push_back(
                {utf8(block.firstCard()), utf8(block.lastCard()), std::stoll(block.high) - std::stoll(block.low) + 1});
        }
    }
    manifest.format = nameOf(facts.layout.format);
    manifest.encoding = nameOf(facts.layout.encoding);
    manifest.lineEnd = nameOf(facts.layout.lineEnd);
    if (facts.layout.format == ListFormat::Txt && batch.count > 0) {
        const std::string first = cardAt(batch, 0);
        // In GBK the card's bytes are counted as made. In UTF-8 they are counted after conversion,
        // since the codes' multibyte characters change length.
        const std::size_t cardBytes = facts.layout.encoding == ListEncoding::Gbk ? first.size() : utf8(first).size();
        // A TXT line is the card, two spaces, the password bytes and the line end. A 12-byte card,
        // a 10-byte password and CR LF give 12 + 2 + 10 + 2 = 26.
        manifest.lineLength = static_cast<std::int64_t>(cardBytes + 2 + static_cast<std::size_t>(batch.passwordLength) +
                                                        bytesOf(facts.layout.lineEnd).size());
    }
    manifest.plainSha256 = listSha256;
    if (facts.keys != nullptr) {
        for (const Recipient& recipient : facts.keys->recipients) {
            manifest.recipients.push_back(recipient.fingerprint);
        }
        manifest.signer = facts.keys->signerFingerprint;
    }
    std::int64_t line = 0;
    // Each part's first card sits at the running offset `line`, and its last card sits at offset +
    // lines - 1. Parts with 0 lines get no cards but still advance nothing.
    for (const PartSummary& part : parts) {
        ManifestFile file;
        file.name = part.path.filename().string();
        file.lines = part.lines;
        if (part.lines > 0) {
            file.firstCard = utf8(cardAt(batch, line));
            file.lastCard = utf8(cardAt(batch, line + part.lines - 1));
        }
        line += part.lines;
        file.size = part.size;
        file.sha256 = part.sha256;
        file.plainSha256 = part.plainSha256;
        manifest.files.push_back(std::move(file));
    }
    return manifest;
}

} // namespace cardgen
