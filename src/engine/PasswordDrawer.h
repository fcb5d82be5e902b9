#pragma once

#include "engine/CharacterTable.h"
#include "platform/ForkGeneration.h"
#include "platform/SecureBytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cardgen {

// Draws passwords from a stream of random bytes, one byte per character through a
// character table; a byte the table drops is skipped and the next one taken. The
// window's batch and the command line both draw through it. After a fork the child
// throws the bytes it inherited away and draws fresh ones.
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
    std::uint64_t generation_ = 0;
};

} // namespace cardgen
