/*
 * Creates and reads the key file. createKeyFile opens a new file exclusively, draws a random key,
 * writes it as 64 hex digits and a newline, and removes the file on any failure. readKeyFile opens
 * the file through the same lookup used for a list's path. It then requires a regular file owned
 * by the caller, reads at most 256 bytes and decodes the hex, with a warning when group or other
 * users hold any permission bit.
 */
#include "files/KeyFile.h"

#include "files/WriteTarget.h"
#include "platform/PosixFileSystem.h"
#include "platform/SecureBytes.h"
#include "text/Hex.h"
#include "text/PrintableText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace cardgen {

namespace {

constexpr mode_t kKeyFileMode = 0600;
constexpr std::size_t kHexDigits = 2 * HashKey::kBytes;
// Room for the digits, a line end and a little more, to tell "too long" apart.
constexpr std::size_t kReadLimit = 256;

} // namespace

FileWriteResult createKeyFile(FileSystem& fileSystem, const std::filesystem::path& path) {
    requireSystemGenerator(); // throws where libsodium would abort
    // O_EXCL also refuses a link, dangling or not, so nothing is written through one.
    const int fd =
        fileSystem.openat(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kKeyFileMode);
    if (fd < 0) {
        return {errno};
    }
    HashKey key;
    randombytes_buf(key.bytes().data(), key.bytes().size());
    // Holds 65 newlines, of which writeHex overwrites the first 64 with the key's digits, leaving
    // the line end.
    std::string text(kHexDigits + 1, '\n');
    writeHex(text.data(), key.bytes());

    int error = 0;
    // A umask cannot loosen 0600, but a file system may ignore the create mode.
    if (fileSystem.fchmod(fd, kKeyFileMode) != 0) {
        error = errno;
    } else if (const FileWriteResult written = writeAll(fileSystem, fd, text); !written.written()) {
        error = written.error;
    } else if (fileSystem.fsync(fd) != 0) {
        error = errno;
    }
    sodium_memzero(text.data(), text.size());
    // A close error is reported only when no earlier step failed, so the first failure is the one
    // returned.
    if (fileSystem.close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        // Removes the partly written file; the result of the removal is not checked.
        fileSystem.unlinkat(AT_FDCWD, path.c_str(), 0);
    }
    return {error};
}

KeyFileRead readKeyFile(const std::filesystem::path& path) {
    KeyFileRead result;
    // Found as a list's path is: another user's link in a shared sticky folder is
    // refused, and a FIFO is not waited on.
    int fd = -1;
    if (const FileWriteResult opened = WriteTarget::openToRead(PosixFileSystem::instance(), path, fd);
        !opened.written()) {
        result.error = "cannot read key file " + inQuotes(path.native()) + ": " + printableText(opened.reason());
        return result;
    }
    struct stat info {};
    // fstat on the open descriptor checks the very file that was opened rather than looking the
    // path up again.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = "key file " + inQuotes(path.native()) + " is not a regular file";
        return result;
    }
    // Whoever owns the key file can swap the key under every hash file made with it.
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        result.error = "key file " + inQuotes(path.native()) + " belongs to another user (uid " +
                       std::to_string(info.st_uid) + "), who could change it; use a key file of your own";
        return result;
    }
    char buffer[kReadLimit];
    std::size_t size = 0;
    // Stops at end of file or once 256 bytes are in; a full buffer is treated as too long below.
    while (size < sizeof buffer) {
        const ssize_t got = ::read(fd, buffer + size, sizeof buffer - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            sodium_memzero(buffer, sizeof buffer);
            result.error = "cannot read key file " + inQuotes(path.native()) + ": " + std::strerror(error);
            return result;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);

    std::string_view text(buffer, size);
    // A key with a CRLF, an LF or no line end is accepted.
    if (text.ends_with("\r\n")) {
        text.remove_suffix(2);
    } else if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    if (text.size() != kHexDigits) {
        result.error =
            "key file " + inQuotes(path.native()) + " must hold 64 hex digits (a 32-byte key) and a newline, " +
            "as 'cardgen-cli keygen' writes it; it holds " +
            (size == sizeof buffer ? "more than " + std::to_string(kReadLimit) : std::to_string(size)) +
            " bytes";
    } else {
        HashKey key;
        // The loop stops at the first bad digit and counts its position from 1: a bad low digit of
        // the fourth byte (i 3) is reported as byte 8.
        for (std::size_t i = 0; i < HashKey::kBytes && result.error.empty(); ++i) {
            const int high = hexDigitValue(text[2 * i], HexCase::Either);
            const int low = hexDigitValue(text[2 * i + 1], HexCase::Either);
            if (high < 0 || low < 0) {
                result.error = "key file " + inQuotes(path.native()) +
                               " holds a character that is not a hex digit (at byte " +
                               std::to_string(2 * i + (high < 0 ? 1 : 2)) + ")";
            } else {
                // Example: "a7" gives 10 * 16 + 7 = 167.
                key.bytes()[i] = static_cast<unsigned char>(high * 16 + low);
            }
        }
        if (result.error.empty()) {
            result.key = key;
        }
    }
    sodium_memzero(buffer, sizeof buffer);
    // Any of the six group or other permission bits triggers the warning; a file with mode 0644 is
    // reported as 0644.
    if (result.key && (info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        result.warning = "key file " + inQuotes(path.native()) + " can be read or changed by other users (mode " + mode +
                         "); run: chmod 600 " + inQuotes(path.native());
    }
    return result;
}

} // namespace cardgen
