// Parent and child of a fork() must not draw the same passwords from the block of
// random bytes that the child inherited.
#include "engine/PasswordClass.h"
#include "engine/PasswordDrawer.h"
#include "platform/SecureBytes.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace cardgen {
namespace {

std::string drawForty(PasswordDrawer& drawer) {
    std::string password(40, ' ');
    drawer.draw(password.data(), password.size());
    return password;
}

TEST(ForkedRandom, ChildDrawsOtherPasswordsThanItsParent) {
    PasswordDrawer drawer(characterTable(PasswordMode::Digits), keyedStreamBytes());
    static_cast<void>(drawForty(drawer)); // the block is filled before the fork
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        const std::string drawn = drawForty(drawer);
        ::_exit(::write(channel[1], drawn.data(), drawn.size()) == static_cast<ssize_t>(drawn.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string inChild(64, '\0');
    const ssize_t got = ::read(channel[0], inChild.data(), inChild.size());
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    inChild.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::string inParent = drawForty(drawer);

    ASSERT_EQ(inChild.size(), 40U);
    EXPECT_NE(inChild, inParent);
}

} // namespace
} // namespace cardgen
