#include "support/RandomSourceCutOff.h"
#include "platform/SecureBytes.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace cardgen {
namespace {

constexpr int kCannotCutOff = 77;

// On a system without any random source the generator says so with an exception
// that the programs turn into their own message, instead of the process aborting.
TEST(NoRandomSource, GeneratorRefusesWithAMessage) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!testing::cutOffRandomSources()) {
            ::_exit(kCannotCutOff);
        }
        try {
            const ByteSource bytes = keyedStreamBytes();
            ::_exit(1);
        } catch (const std::runtime_error& error) {
            const ssize_t length = static_cast<ssize_t>(std::strlen(error.what()));
            ::_exit(::write(channel[1], error.what(), static_cast<std::size_t>(length)) == length ? 0 : 2);
        }
    }
    ::close(channel[1]);
    char message[256] = {};
    const ssize_t got = ::read(channel[0], message, sizeof message - 1);
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kCannotCutOff) {
        GTEST_SKIP() << "this machine does not let a test take the random sources away";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(got, 0);
    EXPECT_STREQ(message, "The system's secure random generator could not be initialised.");
}

} // namespace
} // namespace cardgen
