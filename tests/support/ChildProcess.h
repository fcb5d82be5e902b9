#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace cardgen::testing {

// The exit code that says the child could not be prepared as the test wanted.
inline constexpr int kCannotPrepare = 77;
// The exit code of a child whose program could not be started.
inline constexpr int kCannotStart = 127;

struct LaunchOptions {
    int out = STDOUT_FILENO; // the descriptor that becomes its standard output
    int err = STDERR_FILENO;
    std::optional<std::filesystem::path> folder; // its working folder
    // In order: "NAME=value" sets NAME, a bare "NAME" takes it away.
    std::vector<std::string> environment;
    bool ownProcessGroup = false;
    // Runs in the child before anything else; false ends the child with kCannotPrepare.
    std::function<bool()> prepare;
};

// Starts command (its first word a path to the program) with standard input from
// /dev/null and the stop signals at their defaults, whatever this process does
// with them; returns its process id.
[[nodiscard]] pid_t launch(const std::vector<std::string>& command, const LaunchOptions& options = {});

// Waits for the child; its status as waitpid gives it.
[[nodiscard]] int waitForChild(pid_t pid);

} // namespace cardgen::testing
