#include "files/ListFileSink.h"

#include "files/TxtLines.h"

#include <algorithm>
#include <utility>

namespace cardgen {

ListFileSink::ListFileSink(std::unique_ptr<OutputSink> list, ListLayout layout,
                           std::unique_ptr<AtomicFileSink> hashes, const HashKey* key)
    : list_(std::move(list)), writer_(layout), hashes_(std::move(hashes)) {
    if (hashes_ && key != nullptr) {
        ownHashLines_.emplace(*key);
        workerHashLines_.emplace(*key);
        listDigest_.emplace();
        hashes_->keepReplacedFile();
    }
}

FileWriteResult ListFileSink::start() {
    if (started_) {
        return {};
    }
    started_ = true;
    const std::string header = writer_.header();
    if (!header.empty()) {
        // The header is the list's first line, and goes alone.
        firstLineAlone_ = false;
        if (const FileWriteResult error = toList({header.data(), header.size()}); !error.written()) {
            return error;
        }
    }
    if (!ownHashLines_) {
        return {};
    }
    // The list's SHA-256 is known at the end; its line is written over then.
    const std::string lines = HashFileLines::listLine(std::string(64, '0')) + std::string(HashFileLines::kHeader);
    return toHashes({lines.data(), lines.size()});
}

FileWriteResult ListFileSink::toList(std::span<const char> bytes) {
    if (listDigest_) {
        listDigest_->add({bytes.data(), bytes.size()});
    }
    return list_->write(bytes);
}

FileWriteResult ListFileSink::toHashes(std::span<const char> bytes) {
    const FileWriteResult result = hashes_->write(bytes);
    hashFileFailed_ = !result.written();
    return result;
}

FileWriteResult ListFileSink::writeList(std::span<const char> bytes, std::size_t firstLineEnd) {
    if (firstLineAlone_ && !bytes.empty()) {
        firstLineAlone_ = false;
        if (firstLineEnd < bytes.size()) {
            if (const FileWriteResult error = toList(bytes.first(firstLineEnd)); !error.written()) {
                return error;
            }
            bytes = bytes.subspan(firstLineEnd);
        }
    }
    return toList(bytes);
}

FileWriteResult ListFileSink::writeTxt(RecordStream& records) {
    const ListLayout& layout = writer_.layout();
    txtBlock_.resize(std::max(kBlockBytes, maxTxtLineBytes(records.maxCardBytes(), records.passwordBytes(),
                                                           layout.encoding, bytesOf(layout.lineEnd))));
    TxtBlock block(txtBlock_.data(), txtBlock_.size(), layout.encoding == ListEncoding::Utf8 ? &txtUtf8_ : nullptr,
                   layout.lineEnd, records.maxCardBytes(),
                   records.passwordBytes());
    records.fill(block);
    return writeList({txtBlock_.data(), block.size()}, block.firstLineEnd());
}

FileWriteResult ListFileSink::writeNext(RecordStream& records) {
    if (const FileWriteResult error = start(); !error.written()) {
        return error;
    }
    if (!ownHashLines_ && writer_.layout().format == ListFormat::Txt) {
        return writeTxt(records);
    }
    // The hash lines need the records for longer than the list does.
    Block& block = blocks_[nextBlock_];
    nextBlock_ ^= 1;
    block.records.clear();
    records.fill(block.records);
    block.views = block.records.records();
    listBlock_.clear();
    std::size_t firstLineEnd = 0;
    if (!block.views.empty()) {
        writer_.append(listBlock_, block.views.front());
        firstLineEnd = listBlock_.size();
        writer_.append(listBlock_, block.views.subspan(1));
    }
    if (const FileWriteResult error = writeList({listBlock_.data(), listBlock_.size()}, firstLineEnd);
        !error.written()) {
        return error;
    }
    if (!ownHashLines_) {
        return {};
    }
    if (const FileWriteResult error = flushHashes(); !error.written()) {
        return error;
    }
    block.hashChunks.resize((block.views.size() + kChunkCards - 1) / kChunkCards);
    block.nextChunk = 0;
    hashing_ = &block;
    worker_.start([this, &block] { hashChunks(block, *workerHashLines_); });
    return {};
}

void ListFileSink::hashChunks(Block& block, HashFileLines& lines) {
    const std::span<const CardRecord> records = block.views;
    for (std::size_t chunk = block.nextChunk++; chunk < block.hashChunks.size(); chunk = block.nextChunk++) {
        std::string& out = block.hashChunks[chunk];
        out.clear();
        const std::size_t first = chunk * kChunkCards;
        lines.append(out, records.subspan(first, std::min(kChunkCards, records.size() - first)));
    }
}

FileWriteResult ListFileSink::flushHashes() {
    if (hashing_ == nullptr) {
        return {};
    }
    Block& block = *std::exchange(hashing_, nullptr);
    hashChunks(block, *ownHashLines_);
    worker_.wait();
    for (const std::string& chunk : block.hashChunks) {
        if (const FileWriteResult error = toHashes(chunk); !error.written()) {
            return error;
        }
    }
    return {};
}

FileWriteResult ListFileSink::finish() {
    if (const FileWriteResult error = start(); !error.written()) {
        return error;
    }
    if (!hashes_) {
        return list_->finish();
    }
    if (const FileWriteResult error = flushHashes(); !error.written()) {
        return error;
    }
    const std::string listLine = HashFileLines::listLine(listDigest_->hex());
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
        hashFileFailed_ = false;
        static_cast<void>(hashes_->takeBack());
        return error;
    }
    hashes_->settle();
    return {};
}

void ListFileSink::abandon() noexcept {
    try {
        worker_.wait();
    } catch (...) {
        // Nothing of the hash lines under way is wanted any more.
    }
    hashing_ = nullptr;
    list_->abandon();
    if (hashes_) {
        hashes_->abandon();
    }
}

} // namespace cardgen
