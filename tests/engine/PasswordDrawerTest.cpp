#include "engine/PasswordDrawer.h"

#include "engine/PasswordClass.h"
#include "engine/reference/Password.h"
#include "engine/reference/RandomGenerator.h"
#include "support/ByteSources.h"
#include "support/RowName.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cardgen {
namespace {

using testing::countingBytes;

// An exact chance, kept in lowest terms.
struct Chance {
    std::uint64_t parts = 0;
    std::uint64_t whole = 1;

    Chance& operator+=(Chance other) {
        parts = parts * other.whole + other.parts * whole;
        whole *= other.whole;
        const std::uint64_t divisor = std::gcd(parts, whole);
        parts /= divisor;
        whole /= divisor;
        return *this;
    }
    friend bool operator==(const Chance&, const Chance&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Chance& chance) {
        return out << chance.parts << "/" << chance.whole;
    }
};

using Odds = std::map<char, Chance>;

// Plays one path through the classic draw: the i-th draw gives lo + path[i] (lo past
// the path's end) and notes how many values it could have given.
class PathRandom final : public RandomGenerator {
public:
    explicit PathRandom(std::vector<std::int32_t> path) : path_(std::move(path)) {}

    void reseedFromClock() override {}
    std::int32_t randomInRange(std::int32_t lo, std::int32_t hi) override {
        const std::size_t draw = widths.size();
        widths.push_back(hi - lo + 1);
        return lo + (draw < path_.size() ? path_[draw] : 0);
    }

    std::vector<std::int32_t> widths;

private:
    std::vector<std::int32_t> path_;
};

// Every character's chance in one place of a password drawn the classic way, found
// by walking every path through its draws.
Odds referenceOdds(PasswordMode mode) {
    Odds odds;
    std::vector<std::int32_t> path;
    for (;;) {
        PathRandom random(path);
        const TextValue password = makePassword(mode, 1, random);
        Chance chance{1, 1};
        for (const std::int32_t width : random.widths) {
            chance.whole *= static_cast<std::uint64_t>(width);
        }
        odds[password.bytes().at(0)] += chance;
        // The next path: the last draw that has a value left moves on, later ones restart.
        path.resize(random.widths.size(), 0);
        while (!path.empty() && path.back() + 1 == random.widths[path.size() - 1]) {
            path.pop_back();
        }
        if (path.empty()) {
            return odds;
        }
        ++path.back();
    }
}

// Every character's chance through the drawer: each used byte value once.
Odds drawerOdds(PasswordMode mode) {
    const CharacterTable& table = characterTable(mode);
    PasswordDrawer drawer(table, countingBytes());
    std::string password(table.usedBytes(), '\0');
    drawer.draw(password.data(), password.size());
    Odds odds;
    for (const char c : password) {
        odds[c] += Chance{1, table.usedBytes()};
    }
    return odds;
}

struct ClassCase {
    std::string_view name;
    PasswordMode mode;
    // Each character's chance, as part of 240.
    std::map<std::string_view, int> partsOf240;
};

class PasswordClassOdds : public ::testing::TestWithParam<ClassCase> {};

// The drawer gives every character exactly the chance the classic draw gives it.
TEST_P(PasswordClassOdds, DrawerMatchesTheClassicDraw) {
    EXPECT_EQ(drawerOdds(GetParam().mode), referenceOdds(GetParam().mode));
}

// Bytes 0 to 239 each give one character: one digit in 10, one letter in 24, one
// mixed-case letter in 48, and in the digit-and-letter classes 1/2 × 1/10 per digit
// and 1/2 × 1/24 per letter.
TEST_P(PasswordClassOdds, EachUsedByteGivesTheClassesOdds) {
    const ClassCase& c = GetParam();
    Odds expected;
    for (const auto& [characters, parts] : c.partsOf240) {
        for (const char ch : characters) {
            expected[ch] += Chance{static_cast<std::uint64_t>(parts), 240};
        }
    }
    EXPECT_EQ(drawerOdds(c.mode), expected);
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwx";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWX";

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordClassOdds,
    ::testing::Values(ClassCase{"Digits", PasswordMode::Digits, {{kDigits, 24}}},
                      ClassCase{"Lower", PasswordMode::LowerLetters, {{kLower, 10}}},
                      ClassCase{"Upper", PasswordMode::UpperLetters, {{kUpper, 10}}},
                      ClassCase{"Mixed", PasswordMode::MixedCaseLetters, {{kLower, 5}, {kUpper, 5}}},
                      ClassCase{"DigitsLower", PasswordMode::DigitsLower, {{kDigits, 12}, {kLower, 5}}},
                      ClassCase{"DigitsUpper", PasswordMode::DigitsUpper, {{kDigits, 12}, {kUpper, 5}}}),
    RowName());

TEST(PasswordDrawer, DropsBytesFrom240Up) {
    // Sixteen unusable bytes, then a 7.
    PasswordDrawer drawer(characterTable(PasswordMode::Digits), [](unsigned char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = i % 17 == 16 ? 7 : static_cast<unsigned char>(240 + i % 17);
        }
    });
    std::string password(8, '\0');
    drawer.draw(password.data(), password.size());
    EXPECT_EQ(password, "77777777");
}

// Passwords that straddle a refill take the bytes in order, none lost or repeated.
TEST(PasswordDrawer, KeepsByteOrderAcrossRefills) {
    PasswordDrawer drawer(characterTable(PasswordMode::Digits), countingBytes());
    std::string drawn;
    std::string password(7, '\0');
    while (drawn.size() < 3 * PasswordDrawer::kBufferSize) {
        drawer.draw(password.data(), password.size());
        drawn += password;
    }
    std::string expected;
    for (std::uint8_t byte = 0; expected.size() < drawn.size(); ++byte) {
        if (byte < passwordClasses::kUsedBytes) {
            expected += static_cast<char>('0' + byte % 10);
        }
    }
    EXPECT_EQ(drawn, expected);
}

TEST(PasswordDrawer, RefusesUnknownModeAndMissingSource) {
    EXPECT_THROW(static_cast<void>(characterTable(static_cast<PasswordMode>(6))), std::invalid_argument);
    EXPECT_THROW(PasswordDrawer(characterTable(PasswordMode::Digits), nullptr), std::invalid_argument);
}

struct UniformCase {
    std::string_view name;
    std::string_view characters;
    unsigned usedBytes;
};

class UniformTable : public ::testing::TestWithParam<UniformCase> {};

// A uniform table gives each character the same number of bytes and drops the
// remainder of 256 at the top, so that any character set can be drawn evenly.
TEST_P(UniformTable, DropsTheTailThatDoesNotDivide) {
    const UniformCase& c = GetParam();
    const CharacterTable table = CharacterTable::uniform(c.characters);
    EXPECT_EQ(table.usedBytes(), c.usedBytes);
    EXPECT_EQ(table.characters(), c.characters);
    std::map<char, unsigned> counts;
    for (unsigned byte = 0; byte < CharacterTable::kByteValues; ++byte) {
        const char ch = table[static_cast<unsigned char>(byte)];
        EXPECT_EQ(ch == '\0', byte >= c.usedBytes) << byte;
        counts[ch] += ch == '\0' ? 0 : 1;
    }
    for (const char ch : c.characters) {
        EXPECT_EQ(counts[ch], c.usedBytes / c.characters.size()) << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UniformTable,
                         ::testing::Values(UniformCase{"Ten", kDigits, 250},
                                           UniformCase{"TwoDivides", "ab", 256},
                                           UniformCase{"Seven", "2345679", 252},
                                           UniformCase{"One", "x", 256}),
                         RowName());

TEST(CharacterTable, RefusesRunsThatDoNotFit) {
    EXPECT_THROW(CharacterTable({{"abc", 10}}), std::invalid_argument);
    EXPECT_THROW(CharacterTable({{"", 10}}), std::invalid_argument);
    EXPECT_THROW(CharacterTable({{"ab", 200}, {"cd", 100}}), std::invalid_argument);
    EXPECT_THROW(CharacterTable({{std::string_view("a\0", 2), 2}}), std::invalid_argument);
}

} // namespace
} // namespace cardgen
