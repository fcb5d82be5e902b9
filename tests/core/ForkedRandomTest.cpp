// Parent and child of a fork() must not draw the same passwords from the block of
// random bytes that the child inherited.
#include "../support/RowName.h"
#include "core/PasswordDrawer.h"
#include "core/SecureRandom.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace cardgen {
namespace {

// Forty characters from a source that has already drawn once.
using Drawing = std::function<std::string()>;

// make builds a fresh closure for each test, so every run starts from a source of its own.
struct ForkCase {
    std::string_view name;
    std::function<Drawing()> make;
};

// Runs draw in a forked child and returns what the child wrote to a pipe. The child exits with
// status 0 only if all its bytes were written. The parent closes its write end before its single
// read of at most 64 bytes. A failed read gives an empty string, and a failed pipe gives a message
// of the wrong length, so either fails the caller's size check.
std::string drawInChild(const Drawing& draw) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "pipe failed";
    }
    const pid_t child = ::fork();
    // _exit ends the child without running its copy of exit handlers or the test framework's
    // teardown, so only the parent reports results.
    if (child == 0) {
        const std::string drawn = draw();
        ::_exit(::write(channel[1], drawn.data(), drawn.size()) == static_cast<ssize_t>(drawn.size()) ? 0
                                                                                                      : 1);
    }
    ::close(channel[1]);
    std::string drawn(64, '\0');
    const ssize_t got = ::read(channel[0], drawn.data(), drawn.size());
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    drawn.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return drawn;
}

class ForkedRandom : public ::testing::TestWithParam<ForkCase> {};

TEST_P(ForkedRandom, ChildDrawsOtherBytesThanItsParent) {
    const Drawing draw = GetParam().make();
    ASSERT_EQ(draw().size(), 40U); // the block is filled before the fork

    // The child draws first, from the state copied at the fork. The parent then draws from its own
    // copy, which the child's drawing cannot touch.
    const std::string child = drawInChild(draw);
    const std::string parent = draw();

    ASSERT_EQ(child.size(), 40U);
    // Had the inherited block been reused as it was, both would have drawn the same forty
    // characters.
    EXPECT_NE(child, parent);
}

INSTANTIATE_TEST_SUITE_P(Sources, ForkedRandom,
                         ::testing::Values(ForkCase{"PasswordDrawer",
                                                    [] {
                                                        // Shared, so every copy of the closure draws from
                                                        // one drawer and its state survives between calls.
                                                        auto drawer = std::make_shared<PasswordDrawer>(
                                                            PasswordMode::Digits,
                                                            SecureRandom::keyedStreamSource());
                                                        return Drawing([drawer] {
                                                            std::string password(40, ' ');
                                                            drawer->draw(password.data(), password.size());
                                                            return password;
                                                        });
                                                    }},
                                           ForkCase{"SecureRandom",
                                                    [] {
                                                        auto random = std::make_shared<SecureRandom>();
                                                        return Drawing([random] {
                                                            std::string digits;
                                                            for (int i = 0; i < 40; ++i) {
                                                                // randomInRange(0, 9) is an offset from '0', so the
                                                                // forty draws read as a string of digits.
                                                                digits += static_cast<char>(
                                                                    '0' + random->randomInRange(0, 9));
                                                            }
                                                            return digits;
                                                        });
                                                    }}),
                         RowName());

} // namespace
} // namespace cardgen
