#pragma once

#include "core/CharacterTable.h"
#include "core/SecureBytes.h"

#include <cstddef>
#include <memory>

namespace cardgen {

// Draws passwords from a stream of random bytes, one byte per character through a
// character table; a byte the table drops is skipped and the next one taken. The
// window's batch and the command line both draw through it.
class PasswordDrawer {
public:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    // Throws std::invalid_argument for an empty source.
    PasswordDrawer(const CharacterTable& table, ByteSource source);
    ~PasswordDrawer();

    // A copy would hand out the same buffered bytes twice.
    PasswordDrawer(const PasswordDrawer&) = delete;
    PasswordDrawer& operator=(const PasswordDrawer&) = delete;

    // Fills out[0 .. length) with one password.
    void draw(char* out, std::size_t length);

private:
    void refill();

    CharacterTable table_;
    ByteSource source_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t position_ = kBufferSize;
};

} // namespace cardgen
