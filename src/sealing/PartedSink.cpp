/*
 * Cuts a list into parts by counting newlines and makes every part and closing file final
 * together. open() opens every part's PartFile up front. write() sends bytes through the seal into
 * each part, keeping digests of each part and of the whole list. prepare() ends the last part,
 * builds the closing files from the summaries and syncs everything. finish() then names them in
 * order, taking back what was named if one fails.
 */
#include "sealing/PartedSink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace cardgen {

namespace {

// Descriptors a part holds until the end (its file and its folder), and those kept for the rest.
constexpr rlim_t kDescriptorsPerPart = 2;
// With 10 parts the process asks for 2 * 10 + 64 = 84 descriptors.
constexpr rlim_t kDescriptorsSpare = 64;

// Lets the process hold as many descriptors as it may; false when that is still too few.
bool roomForDescriptors(rlim_t needed, rlim_t& limit) {
    struct rlimit current {};
    if (::getrlimit(RLIMIT_NOFILE, &current) != 0) {
        return false;
    }
    // Only the soft limit moves, never past the hard one. With a soft limit of 1024, a hard limit
    // of 4096 and 2064 needed, the soft limit becomes 2064. With 5000 needed it stops at 4096 and
    // the function returns false.
    if (current.rlim_cur < needed && current.rlim_cur < current.rlim_max) {
        current.rlim_cur = std::min(current.rlim_max, std::max(needed, current.rlim_cur));
        ::setrlimit(RLIMIT_NOFILE, &current);
    }
    limit = current.rlim_cur;
    return current.rlim_cur >= needed;
}

} // namespace

// The dot is searched from the second character, so a leading dot is not taken for an extension.
// The width grows with the count: with 12000 parts, index 7 gives carton.00007.txt.gpg. A name
// with no dot gets the number at its end, so list gives list.0003.
std::filesystem::path partPath(const std::filesystem::path& path, std::int64_t index, std::int64_t parts) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.find('.', 1);
    std::string number = std::to_string(index);
    const std::size_t width = std::max<std::size_t>(4, std::to_string(parts).size());
    number.insert(0, width > number.size() ? width - number.size() : 0, '0');
    const std::string partName = dot == std::string::npos ? name + "." + number
                                                          : name.substr(0, dot) + "." + number + name.substr(dot);
    return path.parent_path() / partName;
}

PartedSink::PartedSink(FileSystem& fileSystem, const volatile std::sig_atomic_t* stopSignal,
                       std::int64_t linesPerPart, std::string header, Seal seal, Close close)
    : fileSystem_(fileSystem), stopSignal_(stopSignal), linesPerPart_(linesPerPart), header_(std::move(header)),
      seal_(std::move(seal)), close_(std::move(close)) {}

PartedSink::~PartedSink() {
    abandon();
}

FileWriteResult PartedSink::open(const std::vector<std::filesystem::path>& paths,
                                 const std::vector<std::filesystem::path>& closingPaths) {
    rlim_t limit = 0;
    if (!roomForDescriptors(kDescriptorsPerPart * paths.size() + kDescriptorsSpare, limit)) {
        failedPath_ = paths.front();
        return {EMFILE, std::to_string(paths.size()) + " parts are more than can be kept open until the end (" +
                            std::to_string(limit) + " files); cut fewer, larger parts"};
    }
    std::vector<std::filesystem::path> every = paths;
    every.insert(every.end(), closingPaths.begin(), closingPaths.end());
    // Both parts and closing files are checked without following a symlink, so even a dangling
    // link counts as taken.
    for (const std::filesystem::path& path : every) {
        struct stat info {};
        if (fileSystem_.fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            failedPath_ = path;
            return {EEXIST, "it exists already; parts and manifests are never replaced"};
        }
    }
    for (const std::filesystem::path& path : paths) {
        auto file = std::make_unique<PartFile>(fileSystem_, stopSignal_);
        if (const FileWriteResult error = file->open(path); !error.written()) {
            failedPath_ = path;
            return error;
        }
        files_.push_back(std::move(file));
    }
    closingPaths_ = closingPaths;
    return {};
}

FileWriteResult PartedSink::startPart() {
    if (next_ >= files_.size()) {
        return {EFBIG, "more lines than the parts were made for"};
    }
    failedPath_ = files_[next_]->path();
    // The seal gets a BorrowedSink, so whatever the seal does with its sink, the PartFile stays
    // owned by files_ for prepare() and commit().
    current_ = seal_(std::make_unique<BorrowedSink>(*files_[next_]));
    parts_.push_back(PartSummary{files_[next_]->path(), 0, {}, 0, 0, {}});
    ++next_;
    plainDigest_ = std::make_unique<Sha256>();
    // The header goes through toPart, so it counts in the part's plain digest and plainBytes but
    // not in its lines.
    return header_.empty() ? FileWriteResult{} : toPart(header_);
}

FileWriteResult PartedSink::toPart(std::span<const char> bytes) {
    plainDigest_->add({bytes.data(), bytes.size()});
    parts_.back().plainBytes += static_cast<std::int64_t>(bytes.size());
    return current_->write(bytes);
}

FileWriteResult PartedSink::endPart() {
    // Size and SHA-256 are read from the part's PartFile once the sealed chain is finished. They
    // cover the file's bytes, while plainSha256 covers the list bytes given to the seal.
    if (const FileWriteResult error = current_->finish(); !error.written()) {
        return error;
    }
    PartSummary& part = parts_.back();
    const PartFile& file = *files_[next_ - 1];
    part.plainSha256 = plainDigest_->hex();
    part.size = file.size();
    part.sha256 = file.sha256();
    current_.reset();
    return {};
}

FileWriteResult PartedSink::write(std::span<const char> bytes) {
    // The header comes first, in a write of its own; each part gets it again.
    listDigest_.add({bytes.data(), bytes.size()});
    // The first header_.size() bytes of the stream are taken as the header and kept out of the
    // parts, since startPart writes its own copy to each; the list digest still has them once.
    if (headerSeen_ < header_.size()) {
        const std::size_t taken = std::min(bytes.size(), header_.size() - headerSeen_);
        headerSeen_ += taken;
        bytes = bytes.subspan(taken);
    }
    while (!bytes.empty()) {
        if (!current_) {
            if (const FileWriteResult error = startPart(); !error.written()) {
                return error;
            }
        }
        PartSummary& part = parts_.back();
        std::size_t taken = 0;
        // With 2 lines a part, a\nb\nc\n gives a\nb\n to this part and ends it. The outer loop
        // then starts the next part with c\n.
        while (taken < bytes.size() && part.lines < linesPerPart_) {
            const void* end = std::memchr(bytes.data() + taken, '\n', bytes.size() - taken);
            // A trailing piece with no newline stays in this part uncounted. The next write
            // finishes that line in the same part, because current_ is still open.
            if (end == nullptr) {
                taken = bytes.size();
                break;
            }
            taken = static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()) + 1;
            ++part.lines;
        }
        if (const FileWriteResult error = toPart(bytes.first(taken)); !error.written()) {
            return error;
        }
        bytes = bytes.subspan(taken);
        // Ending a part as soon as it is full means a list that fills its last part exactly opens
        // no empty part after it.
        if (part.lines == linesPerPart_) {
            if (const FileWriteResult error = endPart(); !error.written()) {
                return error;
            }
        }
    }
    return {};
}

FileWriteResult PartedSink::prepare() {
    if (prepared_) {
        return {};
    }
    // An open part is ended, and an empty list with no part at all still gets one part holding
    // only the header.
    if (current_ || parts_.empty()) {
        if (!current_) {
            if (const FileWriteResult error = startPart(); !error.written()) {
                return error;
            }
        }
        if (const FileWriteResult error = endPart(); !error.written()) {
            return error;
        }
    }
    std::vector<ClosingFile> closing;
    if (const FileWriteResult error = close_(parts_, listDigest_.hex(), closing); !error.written()) {
        return error;
    }
    for (const ClosingFile& file : closing) {
        auto part = std::make_unique<PartFile>(fileSystem_, stopSignal_);
        failedPath_ = file.path;
        if (FileWriteResult error = part->open(file.path); !error.written()) {
            return error;
        }
        if (FileWriteResult error = part->write(file.bytes); !error.written()) {
            return error;
        }
        closingFiles_.push_back(std::move(part));
    }
    // Every file is whole and on disk before the first takes its name.
    for (auto* group : {&files_, &closingFiles_}) {
        for (const auto& file : *group) {
            failedPath_ = file->path();
            if (FileWriteResult error = file->prepare(); !error.written()) {
                return error;
            }
        }
    }
    prepared_ = true;
    return {};
}

FileWriteResult PartedSink::finish() {
    if (const FileWriteResult error = prepare(); !error.written()) {
        return error;
    }
    for (auto* group : {&files_, &closingFiles_}) {
        for (const auto& file : *group) {
            failedPath_ = file->path();
            // If one file cannot be named, those already named are unlinked and the rest
            // abandoned.
            if (FileWriteResult error = file->commit(); !error.written()) {
                unlinkPlaced();
                abandon();
                return error;
            }
            placed_.push_back(file->path());
        }
    }
    files_.clear();
    closingFiles_.clear();
    return {};
}

void PartedSink::unlinkPlaced() noexcept {
    for (const std::filesystem::path& path : placed_) {
        fileSystem_.unlinkat(AT_FDCWD, path.c_str(), 0);
    }
    placed_.clear();
}

void PartedSink::abandon() noexcept {
    if (current_) {
        current_->abandon();
        current_.reset();
    }
    for (auto* group : {&files_, &closingFiles_}) {
        for (auto& file : *group) {
            file->abandon();
        }
        group->clear();
    }
}

} // namespace cardgen
