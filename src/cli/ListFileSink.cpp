/*
 * An OutputSink that sits between the batch's text lines and the list file, optionally feeding a
 * second sink for the hash file. The first write or finish writes the list header, and the hash
 * header too when hashing. Each block is split into records, then either passed through unchanged
 * (window layout) or rewritten in the list's layout. When hashing, the same records become hash
 * lines. finish commits the hash file first and the list second, so that a failed list removes the
 * hash file again.
 */
#include "cli/ListFileSink.h"

namespace cardgen {

ListFileSink::ListFileSink(FileSystem& fileSystem, std::unique_ptr<OutputSink> list, ListLayout layout,
                           std::unique_ptr<OutputSink> hashes, std::filesystem::path hashesPath,
                           const HashKey* key)
    : fileSystem_(fileSystem), list_(std::move(list)), writer_(layout), hashes_(std::move(hashes)),
      hashesPath_(std::move(hashesPath)) {
    // Hash lines exist only when both a hash sink and a key are given. With a sink but a null key,
    // nothing is written to it before finish.
    if (hashes_ && key != nullptr) {
        hashLines_.emplace(*key);
    }
}

int ListFileSink::start() {
    // started_ makes the headers happen once, whichever of write or finish comes first, so an
    // empty batch still gets its headers.
    if (started_) {
        return 0;
    }
    started_ = true;
    const std::string header = writer_.header();
    if (const int error = list_->write({header.data(), header.size()}); error != 0) {
        return error;
    }
    return hashLines_ ? toHashes({HashFileLines::kHeader.data(), HashFileLines::kHeader.size()}) : 0;
}

int ListFileSink::toHashes(std::span<const char> bytes) {
    const int error = hashes_->write(bytes);
    // Overwritten on every hash write, so it reflects only the latest write to the hash file.
    hashFileFailed_ = error != 0;
    return error;
}

int ListFileSink::write(std::span<const char> bytes) {
    if (const int error = start(); error != 0) {
        return error;
    }
    const std::string_view lines(bytes.data(), bytes.size());
    records_.clear();
    // The records are parsed whatever the layout, because the hash lines need them even when the
    // list bytes pass through unchanged.
    splitTxtLines(lines, records_);
    // The window layout is the form the bytes already arrive in, so they are forwarded as they
    // are.
    if (writer_.layout().isWindowLayout()) {
        if (const int error = list_->write(bytes); error != 0) {
            return error;
        }
    } else {
        // The member buffers are cleared rather than rebuilt, so their capacity is reused from
        // block to block.
        listBlock_.clear();
        writer_.append(listBlock_, records_);
        if (const int error = list_->write({listBlock_.data(), listBlock_.size()}); error != 0) {
            return error;
        }
    }
    if (!hashLines_) {
        return 0;
    }
    hashBlock_.clear();
    hashLines_->append(hashBlock_, records_);
    return toHashes({hashBlock_.data(), hashBlock_.size()});
}

int ListFileSink::finish() {
    if (const int error = start(); error != 0) {
        return error;
    }
    if (!hashes_) {
        return list_->finish();
    }
    // The hash file goes first: when the list then fails, the hash file is taken
    // away again, and the old list stays without a hash file that does not fit it.
    if (const int error = hashes_->finish(); error != 0) {
        // The list is abandoned so that neither file becomes final.
        hashFileFailed_ = true;
        list_->abandon();
        return error;
    }
    if (const int error = list_->finish(); error != 0) {
        // The failure belongs to the list; the hash file, already final, is removed by its path,
        // and the unlink result is ignored.
        hashFileFailed_ = false;
        fileSystem_.unlink(hashesPath_.c_str());
        return error;
    }
    return 0;
}

// Both sinks are given up; the hash sink exists only when hashes were requested.
void ListFileSink::abandon() noexcept {
    list_->abandon();
    if (hashes_) {
        hashes_->abandon();
    }
}

} // namespace cardgen
