#pragma once

#include "platform/FileSystem.h"
#include "platform/FileWriteResult.h"

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace cardgen {

// Where the bytes for a path go, found the way the kernel opens the path: each
// folder on the way is opened by the kernel, which follows links itself. A link in
// a sticky folder that everyone may write to is followed only when it belongs to
// this user or to the folder's owner (as fs.protected_symlinks has it), and a file of
// another user there is not replaced (fs.protected_regular), whether or not the
// system enforces them. /dev/stdout, /dev/stderr and /dev/fd/N name this process's
// own descriptors; devices and pipes are written straight to.
class WriteTarget {
public:
    // Owns its descriptors.
    explicit WriteTarget(FileSystem& fileSystem) noexcept : fileSystem_(fileSystem) {}
    ~WriteTarget() { close(); }
    WriteTarget(const WriteTarget&) = delete;
    WriteTarget& operator=(const WriteTarget&) = delete;

    // Whether the path names a stream: one of this process's descriptors, or a pipe,
    // device or socket that is there now. Nothing is opened.
    [[nodiscard]] static bool namesStream(FileSystem& fileSystem, const std::filesystem::path& path);

    // Opens the path for reading as the kernel would, under the same rule for links in
    // shared sticky folders, and without waiting for a FIFO's writer (O_NONBLOCK). fd
    // gets the descriptor.
    [[nodiscard]] static FileWriteResult openToRead(FileSystem& fileSystem, const std::filesystem::path& path,
                                                    int& fd);

    // Looks the path up. A pipe without a reader is waited for when waitForReader,
    // else refused; the wait ends with EINTR once *stopSignal is set.
    [[nodiscard]] FileWriteResult find(const std::filesystem::path& path, bool waitForReader,
                                       const volatile std::sig_atomic_t* stopSignal);
    void close() noexcept;

    // A stream: written straight to, nothing to replace.
    [[nodiscard]] bool isStream() const noexcept { return streamFd_ >= 0; }
    // Hands the stream's descriptor over to the caller.
    [[nodiscard]] int releaseStream() noexcept;

    // A file: the folder (an O_PATH descriptor), the name in it, and the regular
    // file there now, if any.
    [[nodiscard]] int folderFd() const noexcept { return folderFd_; }
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] const std::optional<struct stat>& existing() const noexcept { return existing_; }
    // The folder as a message names it.
    [[nodiscard]] const std::string& folderName() const noexcept { return folderName_; }

private:
    FileWriteResult walkToFolder(const std::string& path, bool& trailingSlash);
    FileWriteResult followFinalLink(const std::string& path, bool waitForReader,
                                    const volatile std::sig_atomic_t* stopSignal);
    FileWriteResult openStream(int folder, const char* name, bool waitForReader,
                               const volatile std::sig_atomic_t* stopSignal);
    // Refuses, saying `what`, a name of another user planted in a shared sticky folder.
    FileWriteResult refuseIfPlanted(int folder, uid_t owner, const std::string& what);
    // Refuses a link that fs.protected_symlinks would not follow; the link's own stat.
    FileWriteResult checkLink(int folder, const struct stat& link, const std::string& path);
    // Takes the regular file in the folder as the one to replace, unless fs.protected_regular would refuse.
    FileWriteResult settleOnFile(const struct stat& file, const std::string& path);

    FileSystem& fileSystem_;
    int folderFd_ = -1;
    int streamFd_ = -1;
    std::string name_;
    std::string folderName_;
    std::optional<struct stat> existing_;
};

} // namespace cardgen
