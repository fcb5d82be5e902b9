#include "files/CardHasher.h"

#include "../support/RowName.h"
#include "files/HashFileLines.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

HashKey keyOf(unsigned char first) {
    HashKey key;
    for (std::size_t i = 0; i < HashKey::kBytes; ++i) {
        key.bytes()[i] = static_cast<unsigned char>(first + i);
    }
    return key;
}

// libsodium's HMAC over the same message, built the plain way.
CardHasher::Mac reference(const HashKey& key, std::string_view card, std::string_view password) {
    std::string message(card);
    message += '\0';
    message += password;
    CardHasher::Mac mac;
    crypto_auth_hmacsha256(mac.data(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                           key.bytes().data());
    return mac;
}

struct MacCase {
    std::string_view name;
    std::string card;
    std::string password;
};

class CardHasherTest : public testing::TestWithParam<MacCase> {};

TEST_P(CardHasherTest, AgreesWithLibsodium) {
    const MacCase& c = GetParam();
    ASSERT_EQ(sodium_init() >= 0, true);
    for (const unsigned char first : {0, 7, 200}) {
        const HashKey key = keyOf(first);
        EXPECT_EQ(CardHasher(key).mac(c.card, c.password), reference(key, c.card, c.password));
    }
}

// Messages around SHA-256's 55- and 64-byte block edges included.
INSTANTIATE_TEST_SUITE_P(Table, CardHasherTest,
                         testing::Values(MacCase{"Default", "56M5FA1B2C00001", "12345678"},
                                         MacCase{"Empty", "", ""},
                                         MacCase{"Utf8Card",
                                                 "\xe4\xb8\xad"
                                                 "A0001",
                                                 "AbC"},
                                         MacCase{"FillsOneBlock", std::string(40, '7'), std::string(14, 'a')},
                                         MacCase{"OneOverABlock", std::string(40, '7'), std::string(15, 'a')},
                                         MacCase{"LongPassword", "C1", std::string(1024, 'X')}),
                         RowName());

TEST(CardHasherTest, ZeroByteSeparatesCardFromPassword) {
    const CardHasher hasher(keyOf(1));
    EXPECT_NE(hasher.mac("AB", "12"), hasher.mac("AB1", "2"));
}

// The fast path (kept pad states, GBK prefixes converted once) against libsodium, card by card.
TEST(HashFileLinesTest, EqualsThePlainWayLineByLine) {
    const HashKey key = keyOf(3);
    std::vector<std::string> cards;
    std::vector<std::string> passwords;
    for (int i = 0; i < 10001; ++i) {
        cards.push_back("\xd6\xd0" + std::to_string(100000 + i));
        passwords.push_back("pw" + std::to_string(i % 97));
    }
    std::vector<CardRecord> records;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        records.push_back({cards[i], passwords[i]});
    }
    HashFileLines lines(key);
    std::string fast;
    lines.append(fast, records);

    std::string expected;
    for (const CardRecord& record : records) {
        const std::string utf8 = "\xe4\xb8\xad" + std::string(record.cardNumber.substr(2));
        appendHashLine(expected, utf8, reference(key, utf8, record.password));
    }
    EXPECT_EQ(fast, expected);
}

} // namespace
} // namespace cardgen
