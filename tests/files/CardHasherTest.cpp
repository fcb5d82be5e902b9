/*
 * Checks CardHasher's HMAC-SHA256 of card, NUL byte and password against fixed Python digests and
 * against libsodium. It runs on the portable SHA-256 kernel and, where the processor has them, on
 * the SHA extensions. Each row that fits one block also goes through the batch path, alone and as
 * the second of a pair. HashFileLines is compared with a line-by-line build of the same output,
 * including the conversion of a two-byte card prefix and CSV quoting.
 */
#include "files/CardHasher.h"

#include "../support/RowName.h"
#include "files/HashFileLines.h"
#include "text/Hex.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

// Byte i of the key is first + i, so keyOf(0) is 0..31, the key the Python digests use, and
// keyOf(200) runs 200..231 without wrapping.
HashKey keyOf(unsigned char first) {
    HashKey key;
    for (std::size_t i = 0; i < HashKey::kBytes; ++i) {
        key.bytes()[i] = static_cast<unsigned char>(first + i);
    }
    return key;
}

// libsodium's HMAC over the same message, built the plain way.
CardHasher::Mac reference(const HashKey& key, std::string_view card, std::string_view password) {
    // The NUL separator sits between card and password, as in the message CardHasher is expected
    // to hash.
    std::string message(card);
    message += '\0';
    message += password;
    CardHasher::Mac mac;
    // crypto_auth_hmacsha256 reads a fixed 32-byte key from the pointer it is given.
    crypto_auth_hmacsha256(mac.data(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                           key.bytes().data());
    return mac;
}

// Every kernel this processor runs; the portable one always.
std::vector<Sha256Kernel> kernels() {
    std::vector<Sha256Kernel> result{Sha256Kernel::Portable};
    if (sha256KernelAvailable(Sha256Kernel::ShaExtensions)) {
        result.push_back(Sha256Kernel::ShaExtensions);
    }
    return result;
}

struct MacCase {
    std::string_view name;
    std::string card;
    std::string password;
    // Python's hmac.new(bytes(range(32)), card + b"\0" + password, hashlib.sha256).hexdigest()
    std::string_view python;
};

// The inner hash covers the 64-byte key block plus the message, and SHA-256 padding adds at least
// 9 bytes. A 55-byte message (40 + 1 + 14) ends its block exactly, 56 bytes push the padding into
// a new block, 61 bytes leave the length in a block of its own, and 64 bytes fill a whole block.
class CardHasherTest : public testing::TestWithParam<MacCase> {};

TEST_P(CardHasherTest, EveryKernelAgreesWithPythonAndLibsodium) {
    const MacCase& c = GetParam();
    // libsodium must be initialised before reference() calls crypto_auth_hmacsha256.
    ASSERT_EQ(sodium_init() >= 0, true);
    for (const Sha256Kernel kernel : kernels()) {
        SCOPED_TRACE(kernel == Sha256Kernel::Portable ? "portable" : "SHA extensions");
        std::string hex;
        // Under keyOf(0) the hex digest must equal the Python value; keys 7 and 200 are then
        // checked against libsodium only.
        appendHex(hex, CardHasher(keyOf(0), kernel).mac(c.card, c.password));
        EXPECT_EQ(hex, c.python);
        for (const unsigned char first : {7, 200}) {
            const HashKey key = keyOf(first);
            const CardHasher hasher(key, kernel);
            EXPECT_EQ(hasher.mac(c.card, c.password), reference(key, c.card, c.password));
            // The one-block path, alone and as the second of a pair.
            CardHasher::Block blocks[2];
            // Rows that oneBlock cannot pack, and for which it returns false, skip the batch
            // checks; "other"/"card" is a short fixed message for the first slot.
            if (CardHasher::oneBlock("other", "card", blocks[0]) && CardHasher::oneBlock(c.card, c.password, blocks[1])) {
                CardHasher::Mac macs[2];
                // subspan(1) passes only the row's block, so macs[0] gets its MAC; the full pair
                // then fills macs in block order.
                hasher.macs(std::span(blocks).subspan(1), macs);
                EXPECT_EQ(macs[0], reference(key, c.card, c.password));
                hasher.macs(blocks, macs);
                EXPECT_EQ(macs[0], reference(key, "other", "card"));
                EXPECT_EQ(macs[1], reference(key, c.card, c.password));
            }
        }
    }
}

// Messages around SHA-256's 55- and 64-byte block edges included.
INSTANTIATE_TEST_SUITE_P(
    Table, CardHasherTest,
    testing::Values(
        MacCase{"Default", "56M5FA1B2C0000001", "12345678",
                "e1d5706e982c153d15f791fd9cf8a1d2ad48b17633460752fb3570e9e96bb7f5"},
        MacCase{"Empty", "", "", "e711546e3faad4c7c4aa756bc26cad6abea8241984a0f6b0839c70ca61c4ef88"},
        MacCase{"Utf8Card",
                "\xe4\xb8\xad"
                "A0001",
                "AbC", "fe91676cfd063584783d67db382eef59708e17071cd28bddd00aea45653d5712"},
        MacCase{"FillsOneBlock", std::string(40, '7'), std::string(14, 'a'),
                "09780300723c2485cc4fde6cea33077bcae9ee4efabbccd61c318f6c5c5388dc"},
        MacCase{"OneOverABlock", std::string(40, '7'), std::string(15, 'a'),
                "5e13dcfd896c8fdd7f63e1ae5a5fb1028eebb154d6a18ed6745a77519dd64d4d"},
        MacCase{"LengthInABlockOfItsOwn", std::string(40, '7'), std::string(20, 'a'),
                "8aadb4d5fb4b676d37b01b5fdc2283adc81a6421506ecdcfbb8bbc9ea7c9a137"},
        MacCase{"TwoBlocksExactly", std::string(40, '7'), std::string(23, 'a'),
                "f3eadbbc8bff2cfe39543a8ce8da46724db076e60d194f55a0f5abf77f7e370f"},
        MacCase{"LongPassword", "C1", std::string(1024, 'X'),
                "320c0a839af1c80c64eef53244a8f42b1bc62f79cf6576965a38d79f9e501214"}),
    RowName());

TEST(CardHasherTest, ZeroByteSeparatesCardFromPassword) {
    const CardHasher hasher(keyOf(1));
    // Without the NUL byte, both messages would be the bytes AB12 and would give the same MAC.
    EXPECT_NE(hasher.mac("AB", "12"), hasher.mac("AB1", "2"));
}

// The fast path (kept pad states, GBK prefixes converted once) against libsodium, card by card.
TEST(HashFileLinesTest, EqualsThePlainWayLineByLine) {
    const HashKey key = keyOf(3);
    std::vector<std::string> cards;
    std::vector<std::string> passwords;
    // 10001 records, appended below as 5000 and 5001, so the output of two appends must join into
    // one correct stream.
    for (int i = 0; i < 10001; ++i) {
        // Every card starts with the same two bytes. The expected side swaps them for a three-byte
        // sequence, so both the printed number and the MAC use the converted form.
        cards.push_back("\xd6\xd0" + std::to_string(100000 + i));
        passwords.push_back("pw" + std::to_string(i % 97));
    }
    std::vector<CardRecord> records;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        records.push_back({cards[i], passwords[i]});
    }
    HashFileLines lines(key);
    ByteRoom room;
    lines.append(room, std::span(records).first(5000));
    lines.append(room, std::span(records).subspan(5000));
    const std::string fast(room.bytes().data(), room.size());

    std::string expected;
    for (const CardRecord& record : records) {
        // substr(2) drops the two prefix bytes that the three-byte sequence replaces.
        const std::string utf8 = "\xe4\xb8\xad" + std::string(record.cardNumber.substr(2));
        appendHashLine(expected, utf8, reference(key, utf8, record.password));
    }
    EXPECT_EQ(fast, expected);
}

// A card number with a quote and a comma is a quoted CSV field, its quote doubled; the
// hash is still over the number's own bytes.
TEST(HashFileLinesTest, QuotesACardNumberThatNeedsIt) {
    const HashKey key = keyOf(5);
    const std::vector<CardRecord> records{{"a\"b,A1", "pw1"}, {"AB2", "pw2"}};
    HashFileLines lines(key);
    ByteRoom room;
    lines.append(room, records);
    // The field is wrapped in quotes with its inner quote doubled; each line is number, comma, hex
    // MAC and newline.
    std::string expected = "\"a\"\"b,A1\",";
    appendHex(expected, reference(key, "a\"b,A1", "pw1"));
    expected += "\nAB2,";
    appendHex(expected, reference(key, "AB2", "pw2"));
    expected += '\n';
    EXPECT_EQ(std::string(room.bytes().data(), room.size()), expected);
}

} // namespace
} // namespace cardgen
