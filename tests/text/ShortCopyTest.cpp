#include "text/ShortCopy.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace cardgen {
namespace {

// Every size across the two-copy cases and their edges: the bytes arrive in order and
// not one byte around the range is written. The source is allocated to the byte, so
// that the sanitizer build also catches a read past it.
TEST(ShortCopy, CopiesExactlyTheBytesAskedForAtEverySize) {
    for (std::size_t size = 0; size <= 100; ++size) {
        const auto from = std::make_unique<char[]>(size);
        for (std::size_t i = 0; i < size; ++i) {
            from[i] = static_cast<char>('A' + i % 26);
        }
        std::string to(size + 2, '#');
        copyShort(to.data() + 1, from.get(), size);
        EXPECT_EQ(to.front(), '#') << size;
        EXPECT_EQ(to.back(), '#') << size;
        EXPECT_EQ(to.substr(1, size), std::string(from.get(), size)) << size;
    }
}

} // namespace
} // namespace cardgen
