#pragma once

// Starting the real cardgen-cli from a test, with its standard streams where the
// test wants them.
#include "support/ChildProcess.h"
#include "support/ReadAll.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cardgen::testing {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void closeRead() {
        if (read >= 0) {
            ::close(read);
            read = -1;
        }
    }
    void closeWrite() {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

struct SpawnOptions {
    std::optional<std::filesystem::path> folder; // the working folder
};

inline std::vector<std::string> cliCommand(const std::vector<std::string>& args) {
    std::vector<std::string> command{CARDGEN_CLI_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The executable with the arguments, its standard streams on the given descriptors
// and the stop signals at their defaults whatever this process does with them.
inline pid_t spawnCli(const std::vector<std::string>& args, int out, int err,
                      const SpawnOptions& options = {}) {
    LaunchOptions launchOptions;
    launchOptions.out = out;
    launchOptions.err = err;
    launchOptions.folder = options.folder;
    const pid_t pid = launch(cliCommand(args), launchOptions);
    EXPECT_GT(pid, 0) << "cannot start " << CARDGEN_CLI_PATH;
    return pid;
}

struct ChildResult {
    int status = 0;
    std::string err;
};

// Runs the executable in a forked child after prepare() (false: the machine does not
// allow it; the child then ends with kCannotPrepare), its standard error caught.
inline ChildResult runPrepared(const std::function<bool()>& prepare, const std::vector<std::string>& args) {
    Pipe err;
    LaunchOptions options;
    options.err = err.write;
    options.prepare = prepare;
    const pid_t pid = launch(cliCommand(args), options);
    err.closeWrite();
    ChildResult result;
    result.err = readAll(err.read);
    EXPECT_EQ(::waitpid(pid, &result.status, 0), pid);
    return result;
}

// Waits until the process holds a file open below the folder (a list being written).
inline bool waitUntilWritingInto(pid_t pid, const std::filesystem::path& folder) {
    const std::string prefix = folder.string() + "/";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            const std::filesystem::path link = std::filesystem::read_symlink(entry.path(), error);
            if (!error && link.string().starts_with(prefix)) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace cardgen::testing
