#pragma once

// Starting the real cardgen-cli from a test, with its standard streams where the
// test wants them.
#include "support/ReadAll.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// The executable with the arguments, its standard streams on the given descriptors
// and the stop signals at their defaults whatever this process does with them.
inline pid_t spawnCli(const std::vector<std::string>& args, int out, int err,
                      const SpawnOptions& options = {}) {
    std::vector<char*> argv;
    std::string program = CARDGEN_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    if (options.folder) {
        posix_spawn_file_actions_addchdir_np(&actions, options.folder->c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(result, 0) << "cannot start " << program;
    return result == 0 ? pid : -1;
}

// The exit code that says the child could not be prepared as the test wanted.
inline constexpr int kCannotPrepare = 77;

struct ChildResult {
    int status = 0;
    std::string err;
};

// Runs the executable in a forked child after prepare() (false: the machine does not
// allow it; the child then ends with kCannotPrepare), its standard error caught.
inline ChildResult runPrepared(const std::function<bool()>& prepare, const std::vector<std::string>& args) {
    Pipe err;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!prepare()) {
            ::_exit(kCannotPrepare);
        }
        ::dup2(err.write, 2);
        std::vector<std::string> copies = args;
        std::vector<char*> argv{const_cast<char*>(CARDGEN_CLI_PATH)};
        for (std::string& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(CARDGEN_CLI_PATH, argv.data());
        ::_exit(kCannotPrepare + 1);
    }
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
