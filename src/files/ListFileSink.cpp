/*
 * Writes each block's list bytes to the list sink and its hash lines to the hash file, then
 * commits both files. start() runs lazily from write(), writeNext() and finish(): it writes the
 * csv header and a placeholder list line in the hash file, once. write() can split the first line
 * into a write of its own. finish() overwrites the placeholder with the list's real SHA-256,
 * prepares both sinks, finishes the hash file before the list, and takes the hash file back if the
 * list cannot finish. Each hash-file step sets hashFileFailed_, so the caller can tell which file
 * failed.
 */
#include "files/ListFileSink.h"

#include "files/ListRecordWriter.h"

#include <string>
#include <utility>

namespace cardgen {

// maker_ reads hashes_ after it has been moved in, which holds because hashes_ is declared before
// maker_. The maker gets the key only when there is a hash file, so without one blocks carry no
// hash lines.
ListFileSink::ListFileSink(std::unique_ptr<OutputSink> list, ListLayout layout,
                           std::unique_ptr<AtomicFileSink> hashes, const HashKey* key,
                           std::shared_ptr<ListDigest> listDigest)
    : list_(std::move(list)), layout_(layout), hashes_(std::move(hashes)),
      maker_(layout, hashes_ ? key : nullptr) {
    // A digest is kept only when hash lines are written. With no shared digest, the list sink is
    // wrapped so every byte written to it also feeds a private digest.
    if (hashes_ && key != nullptr) {
        listDigest_ = std::move(listDigest);
        if (!listDigest_) {
            listDigest_ = std::make_shared<ListDigest>();
            list_ = std::make_unique<DigestingSink>(std::move(list_), listDigest_);
        }
        // The previous hash file is kept so that finish() can restore it with takeBack() when the
        // list fails.
        hashes_->keepReplacedFile();
    }
}

FileWriteResult ListFileSink::start() {
    // Later calls succeed at once, so every write path can call start() first.
    if (started_) {
        return {};
    }
    started_ = true;
    const std::string header = ListRecordWriter(layout_).header();
    if (!header.empty()) {
        // The header is the list's first line, and goes alone.
        firstLineAlone_ = false;
        if (const FileWriteResult error = toList({header.data(), header.size()}); !error.written()) {
            return error;
        }
    }
    if (!listDigest_) {
        return {};
    }
    // The list's SHA-256 is known at the end; its line is written over then.
    const std::string lines = HashFileLines::listLine(std::string(64, '0')) + std::string(HashFileLines::kHeader);
    return toHashes({lines.data(), lines.size()});
}

FileWriteResult ListFileSink::toList(std::span<const char> bytes) {
    return list_->write(bytes);
}

FileWriteResult ListFileSink::toHashes(std::span<const char> bytes) {
    const FileWriteResult result = hashes_->write(bytes);
    // Every hash-file write sets the flag afresh, so it reflects only the latest hash-file step.
    hashFileFailed_ = !result.written();
    return result;
}

FileWriteResult ListFileSink::write(const ListBlock& block) {
    if (const FileWriteResult error = start(); !error.written()) {
        return error;
    }
    std::span<const char> bytes = block.listBytes();
    // Only the first non-empty block is split. For example, firstLineEnd 20 in a 1000-byte block
    // gives writes of 20 and 980 bytes; if firstLineEnd is 1000 or more, the block goes in one
    // write.
    if (firstLineAlone_ && !bytes.empty()) {
        firstLineAlone_ = false;
        if (block.firstLineEnd < bytes.size()) {
            if (const FileWriteResult error = toList(bytes.first(block.firstLineEnd)); !error.written()) {
                return error;
            }
            bytes = bytes.subspan(block.firstLineEnd);
        }
    }
    if (const FileWriteResult error = toList(bytes); !error.written()) {
        return error;
    }
    // Hash lines go out only when a digest is kept, which requires both a hash file and a key.
    if (!listDigest_ || block.hashes.empty()) {
        return {};
    }
    return toHashes(block.hashes.bytes());
}

FileWriteResult ListFileSink::writeNext(RecordStream& records) {
    // Draws up to kBlockRecords records into block_, which is overwritten on each call.
    maker_.make(records, kBlockRecords, block_);
    return write(block_);
}

FileWriteResult ListFileSink::writeNext(ListBlocks& blocks) {
    const ListBlock* block = blocks.next();
    // When the blocks run out this still runs start(), so an empty run still gets its header and
    // its hash-file placeholder.
    if (block == nullptr) {
        return start();
    }
    return write(*block);
}

FileWriteResult ListFileSink::finish() {
    if (const FileWriteResult error = start(); !error.written()) {
        return error;
    }
    // Without a hash file the list is finished directly, with no prepare step.
    if (!hashes_) {
        return list_->finish();
    }
    // This first call to sha256() ends the digest; no list bytes may follow it.
    const std::string listLine = HashFileLines::listLine(listDigest_->sha256());
    if (const FileWriteResult error = hashes_->writeAt(0, {listLine.data(), listLine.size()}); !error.written()) {
        hashFileFailed_ = true;
        list_->abandon();
        return error;
    }
    // Both files are on disk before either takes its name, so that a crash after
    // the first name leaves whole files only.
    if (const FileWriteResult error = list_->prepare(); !error.written()) {
        hashes_->abandon();
        return error;
    }
    if (const FileWriteResult error = hashes_->prepare(); !error.written()) {
        hashFileFailed_ = true;
        list_->abandon();
        return error;
    }
    // The hash file goes first and the list last: a list in place always has its
    // hash file. When the list then fails, the old hash file comes back.
    if (const FileWriteResult error = hashes_->finish(); !error.written()) {
        hashFileFailed_ = true;
        list_->abandon();
        return error;
    }
    if (const FileWriteResult error = list_->finish(); !error.written()) {
        // The list failed, not the hash file. The result of takeBack() is ignored, and the list's
        // error is what the caller sees.
        hashFileFailed_ = false;
        static_cast<void>(hashes_->takeBack());
        return error;
    }
    // Reached only after both finish() calls have succeeded.
    hashes_->settle();
    return {};
}

void ListFileSink::abandon() noexcept {
    list_->abandon();
    if (hashes_) {
        hashes_->abandon();
    }
}

} // namespace cardgen
