/*
 * Checks in a forked child that hardenProcess leaves the process non-dumpable and makes an
 * oversized write fail instead of killing it. The child raises its core limit to unlimited,
 * hardens, shrinks the file-size limit to one byte and finally sends itself SIGQUIT. The parent
 * reads only the child's wait status and the scratch folder.
 */
#include "platform/ProcessHardening.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cardgen {
namespace {

// In a child that allows core files of any size: after hardening, SIGQUIT ends it
// without a core, and a write past a file-size limit fails instead of killing it.
TEST(ProcessHardening, NoCoreDumpAndNoDeathByFileSize) {
    std::string pattern = (std::filesystem::temp_directory_path() / "cardgen-core-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;

    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit anyCore{RLIM_INFINITY, RLIM_INFINITY};
        // The child works inside the empty scratch folder, so any core file it left would land
        // there and fail the emptiness check at the end.
        if (::chdir(folder.c_str()) != 0 || ::setrlimit(RLIMIT_CORE, &anyCore) != 0) {
            ::_exit(10);
        }
        hardenProcess();
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) {
            ::_exit(11);
        }
        const rlimit fileSize{1, 1};
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
            ::_exit(12);
        }
        FILE* file = std::fopen("big", "w");
        // With a one-byte limit, the two-byte write stores one byte. The next write must return -1
        // with EFBIG, which needs SIGXFSZ to be ignored or handled, since its default action would
        // end the child here.
        if (file == nullptr || ::write(fileno(file), "ab", 2) != 1 || ::write(fileno(file), "c", 1) != -1 ||
            errno != EFBIG) {
            ::_exit(13);
        }
        std::fclose(file);
        ::unlink("big");
        ::kill(::getpid(), SIGQUIT);
        ::_exit(14);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
    // A missing core is checked twice: in the wait status and by the folder staying empty.
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace cardgen
