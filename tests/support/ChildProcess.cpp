/*
 * Starts a test's child program and waits for it. launch builds the argument and environment
 * arrays in the parent, then forks. The child runs the optional prepare hook, points standard
 * input at /dev/null and the two outputs at the chosen descriptors, changes folder, resets signal
 * handlers and execs. Building the arrays before fork leaves the child to rearrange descriptors
 * and call exec.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <sys/wait.h>

extern char** environ;

namespace cardgen::testing {

namespace {

std::string_view nameOf(std::string_view assignment) {
    // With no '=', find gives npos and substr keeps the whole string, so a bare "NAME" is its own
    // name.
    return assignment.substr(0, assignment.find('='));
}

// This process's environment with the changes applied, built before the fork so
// that the child only calls what is safe between fork and exec.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        result.emplace_back(*entry);
    }
    for (const std::string& change : changes) {
        // Each change first drops every entry of the same name, so a later change wins and a bare
        // name only removes; "A=2" after "A=1" leaves just "A=2".
        std::erase_if(result, [&](const std::string& entry) { return nameOf(entry) == nameOf(change); });
        if (change.find('=') != std::string::npos) {
            result.push_back(change);
        }
    }
    return result;
}

// The pointers point into the words' own buffers, so words must stay alive and unchanged until
// execve; the trailing null ends the array as execve expects.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

pid_t launch(const std::vector<std::string>& command, const LaunchOptions& options) {
    std::vector<std::string> words = command;
    std::vector<std::string> environment = environmentWith(options.environment);
    const std::vector<char*> argv = pointersTo(words);
    const std::vector<char*> envp = pointersTo(environment);
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    const pid_t pid = ::fork();
    // In the parent, where pid is the child's id or -1 when fork fails, the /dev/null descriptor
    // is closed and pid returned as it is.
    if (pid != 0) {
        ::close(devNull);
        return pid;
    }
    if (options.prepare && !options.prepare()) {
        ::_exit(kCannotPrepare);
    }
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(options.out, STDOUT_FILENO);
    ::dup2(options.err, STDERR_FILENO);
    if (options.folder && ::chdir(options.folder->c_str()) != 0) {
        ::_exit(kCannotStart);
    }
    if (options.ownProcessGroup) {
        ::setpgid(0, 0);
    }
    // Handlers and ignored dispositions pass through fork, and ignored ones also survive execve,
    // so each is set back to its default.
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        ::signal(signal, SIG_DFL);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(kCannotStart);
}

int waitForChild(pid_t pid) {
    int status = 0;
    // Retries only when a signal interrupts the wait; on any other error the loop ends and status
    // stays 0.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace cardgen::testing
