#pragma once

#include "files/OutputSink.h"
#include "files/Sha256.h"
#include "platform/FileSystem.h"
#include "sealing/PartFile.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cardgen {

// What one part of a list holds, as it was written.
struct PartSummary {
    std::filesystem::path path;
    std::int64_t lines = 0;   // lines of records, the header not counted
    std::string plainSha256;  // of the part's list bytes, before any encryption
    std::int64_t plainBytes = 0;
    std::int64_t size = 0;    // of the file
    std::string sha256;       // of the file
};

// A file written at the end, once the parts are whole: the manifest and its signature.
struct ClosingFile {
    std::filesystem::path path;
    std::string bytes;
};

// Cuts a list into parts of a number of lines (a csv header repeated at the top of
// each), each its own file, and makes every part final together with the closing
// files, or none: the parts are unnamed files until the end, so a kill leaves none.
class PartedSink final : public OutputSink {
public:
    // Seals a part's file as it is written (encrypting it), or hands it back as it is.
    using Seal = std::function<std::unique_ptr<OutputSink>(std::unique_ptr<OutputSink> file)>;
    // Given the parts and the SHA-256 of the whole list, gives the closing files, or the reason it cannot.
    using Close = std::function<FileWriteResult(std::span<const PartSummary>, const std::string& listSha256,
                                                std::vector<ClosingFile>&)>;

    PartedSink(FileSystem& fileSystem, const volatile std::sig_atomic_t* stopSignal, std::int64_t linesPerPart,
               std::string header, Seal seal, Close close);
    ~PartedSink() override;

    // Opens every part's file before a line is written; a name taken already is refused.
    [[nodiscard]] FileWriteResult open(const std::vector<std::filesystem::path>& paths,
                                       const std::vector<std::filesystem::path>& closingPaths);

    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override;
    // Ends the last part, makes the closing files and puts every file on disk, still unnamed.
    [[nodiscard]] FileWriteResult prepare() override;
    // Puts every file in place, the closing files last; none when one fails.
    [[nodiscard]] FileWriteResult finish() override;
    void abandon() noexcept override;

    // The path the last failure was about.
    [[nodiscard]] const std::filesystem::path& failedPath() const noexcept { return failedPath_; }

private:
    [[nodiscard]] FileWriteResult startPart();
    [[nodiscard]] FileWriteResult endPart();
    [[nodiscard]] FileWriteResult toPart(std::span<const char> bytes);
    // Takes away the files already put in place.
    void unlinkPlaced() noexcept;

    FileSystem& fileSystem_;
    const volatile std::sig_atomic_t* stopSignal_;
    std::int64_t linesPerPart_;
    std::string header_;
    std::size_t headerSeen_ = 0;
    Seal seal_;
    Close close_;
    std::vector<std::unique_ptr<PartFile>> files_;
    std::vector<PartSummary> parts_;
    std::vector<std::filesystem::path> closingPaths_;
    std::unique_ptr<OutputSink> current_; // the part being written, through its seal
    std::size_t next_ = 0;                // the part that comes next
    std::unique_ptr<Sha256> plainDigest_; // of the part being written
    Sha256 listDigest_;                   // of the whole list, its header once
    std::vector<std::unique_ptr<PartFile>> closingFiles_;
    bool prepared_ = false;
    std::vector<std::filesystem::path> placed_;
    std::filesystem::path failedPath_;
};

// The name of part `index` (from 1) of `path`: the number goes before the first
// extension, carton.txt.gpg giving carton.0001.txt.gpg, in at least 4 digits.
[[nodiscard]] std::filesystem::path partPath(const std::filesystem::path& path, std::int64_t index,
                                             std::int64_t parts);

} // namespace cardgen
