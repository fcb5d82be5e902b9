/*
 * Test helpers for file work. TemporaryFolder makes a uniquely named folder and deletes its whole
 * tree when destroyed. The free functions read and write whole files and read back permission
 * bits. UmaskScope holds a umask for the lifetime of one object.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace cardgen::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp overwrites the trailing six X characters in place, so the pattern must end in
        // them.
        std::string pattern = (std::filesystem::temp_directory_path() / "cardgen-export-XXXXXX").string();
        // mkdtemp creates the folder with mode 0700 or returns null; throwing here means no object
        // ever holds a folder it did not make.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~TemporaryFolder() {
        // The error_code overload keeps the destructor from throwing; a failed removal just leaves
        // the folder in place.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

    // The names in the folder, hidden ones included.
    [[nodiscard]] std::set<std::string> names() const {
        std::set<std::string> result;
        // A sorted set lets tests compare whole listings whatever order the directory yields.
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            result.insert(entry.path().filename().string());
        }
        return result;
    }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes, mode_t mode = 0644) {
    // chmod ignores the umask, so the file ends with exactly this mode. The temporary stream is
    // flushed and closed at the end of this statement, before the mode changes.
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Keeps the permission, setuid, setgid and sticky bits, so a regular file's 0100644 gives
    // 0644.
    return info.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class UmaskScope {
public:
    // umask returns the mask it replaces, and the destructor puts that mask back.
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t old_;
};

} // namespace cardgen::testing
