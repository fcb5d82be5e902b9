#include "sealing/PartFile.h"

namespace cardgen {

FileWriteResult PartFile::open(const std::filesystem::path& path) {
    path_ = path;
    // Parts and manifests are never replaced, not even by a file that appears during the run.
    file_.neverReplace();
    return file_.open(path);
}

FileWriteResult PartFile::write(std::span<const char> bytes) {
    const FileWriteResult result = file_.write(bytes);
    if (result.written()) {
        digest_.add({bytes.data(), bytes.size()});
        size_ += static_cast<std::int64_t>(bytes.size());
    }
    return result;
}

FileWriteResult PartFile::finish() {
    sha256_ = digest_.hex();
    return {};
}

} // namespace cardgen
