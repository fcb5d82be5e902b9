#pragma once

#include "cli/CommandLine.h"
#include "support/FaultyFileSystem.h"
#include "support/Lines.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace cardgen::testing {

// An in-memory file to stand in for standard output or standard error.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("cardgen-cli-test", MFD_CLOEXEC)) {
        if (fd_ < 0) {
            throw std::runtime_error("memfd_create failed");
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    [[nodiscard]] int fd() const noexcept { return fd_; }

    [[nodiscard]] std::string contents() const {
        std::string result;
        char buffer[1 << 16];
        off_t offset = 0;
        for (;;) {
            const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset);
            if (got <= 0) {
                return result;
            }
            result.append(buffer, static_cast<std::size_t>(got));
            offset += got;
        }
    }

private:
    int fd_;
};

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command line in this process against memory files, a temporary folder
// and a file system whose steps a test can make fail. The clock moves on by
// `tick` at every reading.
class CliHarness {
public:
    TemporaryFolder folder;
    FaultyFileSystem fileSystem;
    CliEnvironment environment;
    std::chrono::steady_clock::duration tick = std::chrono::milliseconds(1);
    volatile std::sig_atomic_t stopSignal = 0;

    CliHarness() {
        environment.outputFd = out_.fd();
        environment.errorFd = err_.fd();
        environment.fileSystem = &fileSystem;
        // A failing write is meant for the output; the messages about it must get through.
        fileSystem.sparedFd = err_.fd();
        environment.now = [this] { return time_ += tick; };
        environment.physicalMemory = std::uint64_t{16} << 30;
        environment.stopSignal = &stopSignal;
    }

    CliResult run(const std::vector<std::string>& args) {
        const std::vector<std::string_view> views(args.begin(), args.end());
        CliResult result;
        result.status = runCommandLine(views, environment);
        result.out = out_.contents();
        result.err = err_.contents();
        return result;
    }

    [[nodiscard]] std::string pathOf(std::string_view name) const { return (folder.path() / name).string(); }

private:
    MemoryFile out_;
    MemoryFile err_;
    std::chrono::steady_clock::time_point time_{};
};

} // namespace cardgen::testing
