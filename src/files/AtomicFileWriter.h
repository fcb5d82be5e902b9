#pragma once

#include "platform/FileSystem.h"
#include "platform/FileWriteResult.h"
#include "files/WriteTarget.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <sys/types.h>

namespace cardgen {

// Writes a list to the file a path names, whole or not at all, or straight to the
// stream it names. The target is found as WriteTarget tells (the kernel follows the
// links; another user's link or file in a shared sticky folder is refused).
//
// A file: the bytes go to an unnamed file in the target's folder (O_TMPFILE), which
// commit() syncs and links in, replacing the old file in one rename; where the file
// system has no unnamed files, to a hidden ".name.XXXXXX" that a failed step,
// discard() or destruction removes. Until commit the target is untouched, and a
// crash leaves nothing behind. A link is written through: the file it leads to is
// replaced and the link stays; a hard link loses the shared file, whose other names
// keep the old bytes. Modes: a new list is 0600; a list that replaces a file of this
// user keeps that file's permissions and group (or loses the group's rights where
// the group cannot be kept); one that replaces another user's file is 0600, and when
// root replaces it the owner and group stay that user's. A file that may
// not be written is refused.
//
// A stream (/dev/stdout, /dev/stderr, /dev/fd/N, a pipe, a device): written straight
// to; nothing written can be taken back.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(FileSystem& fileSystem) noexcept;
    AtomicFileWriter() noexcept;
    ~AtomicFileWriter();

    // One temporary file belongs to one writer.
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // A pipe without a reader is waited for (when waitForReader) or refused. Once
    // *stopSignal is set, that wait and a blocked write end with EINTR.
    void setStreamHandling(bool waitForReader, const volatile std::sig_atomic_t* stopSignal) noexcept;

    // Finds the target and, for a file, creates the temporary file beside it.
    [[nodiscard]] FileWriteResult open(const std::filesystem::path& path);
    // Appends; short and interrupted writes are resumed unless a stop was asked for.
    [[nodiscard]] FileWriteResult write(std::span<const unsigned char> bytes);
    // A file: writes over bytes written before, `offset` bytes from the start. A stream: ESPIPE.
    [[nodiscard]] FileWriteResult writeAt(std::uint64_t offset, std::span<const unsigned char> bytes);
    // A file: syncs the temporary file and gives it its permissions, so that commit()
    // only has to name it (commit() does this itself when it was not done). A stream: nothing.
    [[nodiscard]] FileWriteResult sync();
    // A file: syncs the temporary file and puts it in the target's place. A stream: closes it.
    [[nodiscard]] FileWriteResult commit();
    // Removes the temporary file; the target keeps its old bytes. After a commit that
    // keeps the replaced file, settles first.
    void discard() noexcept;

    // The next commit() keeps the file it replaces under a hidden name beside it,
    // until takeBack() or settle(), so that the replacement can be undone.
    void keepReplacedFile() noexcept { keepReplaced_ = true; }
    // commit() never replaces a file: when the target's name was taken after open(),
    // it fails with EEXIST and the file under that name is left as it is.
    void neverReplace() noexcept { neverReplace_ = true; }
    // After commit(): puts back what the target was before it, the old file or no file.
    [[nodiscard]] FileWriteResult takeBack();
    // After commit(): the new file stays, and the old one kept for takeBack() goes.
    void settle() noexcept;

    [[nodiscard]] bool isOpen() const noexcept { return fd_ >= 0; }
    // The target is a stream, written straight to.
    [[nodiscard]] bool isStream() const noexcept { return stream_; }

    // Replaces the file at path with exactly these bytes in one go.
    [[nodiscard]] static FileWriteResult writeWhole(const std::filesystem::path& path,
                                                    std::span<const unsigned char> bytes,
                                                    FileSystem& fileSystem);

private:
    FileWriteResult createTemporary();
    FileWriteResult placeUnnamed();
    // Links the file at `from` (the open file when empty) in under a fresh hidden
    // name in the folder, and gives that name.
    FileWriteResult linkHidden(std::string& hidden, const char* from = nullptr);
    // Renames `hidden` over the target. When the replaced file is to be kept, the two
    // names are swapped, or else the old file gets a second name first.
    FileWriteResult replaceTarget(std::string& hidden);
    // Discards and returns the error as it was when the step failed.
    FileWriteResult fail(FileWriteResult error) noexcept;
    // Names the folder for errors that are the folder's.
    [[nodiscard]] FileWriteResult folderError(int error) const;

    FileSystem& fileSystem_;
    bool waitForReader_ = false;
    const volatile std::sig_atomic_t* stopSignal_ = nullptr;
    WriteTarget target_;
    int fd_ = -1;
    bool stream_ = false;
    bool unnamed_ = false;
    std::string temporaryName_; // a hidden name in the folder while one exists
    bool synced_ = false;
    bool keepReplaced_ = false;
    bool neverReplace_ = false;
    bool committed_ = false;    // named, and takeBack() may still undo it
    std::string replacedName_;  // the hidden name of the replaced file kept for takeBack()
    dev_t device_ = 0;          // the new file, to know it again by its name
    ino_t inode_ = 0;
    mode_t mode_ = 0600;
    bool keepOwner_ = false;
    bool keepGroup_ = false;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

} // namespace cardgen
