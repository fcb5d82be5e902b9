#include "files/Sha256.h"
#include "files/Sha256Blocks.h"
#include "text/Hex.h"

#include "support/RowName.h"

#include <gtest/gtest.h>
#include <string>

namespace cardgen {
namespace {

struct DigestCase {
    const char* name;
    std::string bytes;
    const char* hex;
};

class Sha256Digests : public ::testing::TestWithParam<DigestCase> {};

// The published test vectors, whole and fed a byte at a time.
TEST_P(Sha256Digests, GivesThePublishedDigest) {
    EXPECT_EQ(Sha256::of(GetParam().bytes), GetParam().hex);
    Sha256 pieces;
    for (const char c : GetParam().bytes) {
        pieces.add(std::string_view(&c, 1));
    }
    EXPECT_EQ(pieces.hex(), GetParam().hex);
    std::string message = GetParam().bytes;
    unsigned char digest[32];
    sha256OfMessage(message, digest);
    std::string hex;
    appendHex(hex, digest);
    EXPECT_EQ(hex, GetParam().hex);
}

// A whole message padded in place, at every length around the block edges, and
// through one string reused as the event log's walk reuses it.
TEST(Sha256OfMessage, MatchesTheStreamingDigestAtEveryLength) {
    std::string message;
    for (std::size_t length = 0; length <= 200; ++length) {
        const std::string bytes(length, static_cast<char>('a' + length % 26));
        message.assign(bytes);
        unsigned char digest[32];
        sha256OfMessage(message, digest);
        std::string hex;
        appendHex(hex, digest);
        EXPECT_EQ(hex, Sha256::of(bytes)) << length;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Digests,
    ::testing::Values(
        DigestCase{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"two_blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{"million_a", std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    RowName());

} // namespace
} // namespace cardgen
