/*
 * Reads fd in 4096-byte chunks until read returns 0 at the end or a negative error, returning what
 * came before.
 */
#include "support/ReadAll.h"

#include <unistd.h>

namespace cardgen::testing {

std::string readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

} // namespace cardgen::testing
