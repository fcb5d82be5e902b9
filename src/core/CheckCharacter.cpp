/*
 * Computes and checks a card number's check character under three schemes. Each scheme splits into
 * stateAfter, which folds every character but the last into a small state, and finish, which adds
 * the last character and turns the result into the check character. checkCharacter runs both, and
 * CheckCharacterCache keeps the state, so running numbers that differ only in their last character
 * cost one finish each. valueOf maps a byte to its scheme value and throws for any byte the scheme
 * cannot protect.
 */
#include "core/CheckCharacter.h"

#include <stdexcept>

namespace cardgen {

namespace {

// Outside every scheme's value range of 0 to 35, so it can mark unprotected bytes in the same
// table.
constexpr std::uint8_t kNotProtected = 0xFF;
constexpr std::string_view kAlphanumerics = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// MOD 37,36 works on values 0 to 35; a lower-case letter reads as its capital.
constexpr std::array<std::uint8_t, 256> kAlphanumericValue = [] {
    // Built at compile time: "0" to "9" read 0 to 9, "A" to "Z" 10 to 35, and each lower-case
    // letter as its capital, so "k" and "K" are both 20.
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotProtected);
    for (std::size_t v = 0; v < kAlphanumerics.size(); ++v) {
        values[static_cast<unsigned char>(kAlphanumerics[v])] = static_cast<std::uint8_t>(v);
        if (v >= 10) {
            values[static_cast<unsigned char>(kAlphanumerics[v] - 'A' + 'a')] = static_cast<std::uint8_t>(v);
        }
    }
    return values;
}();

// Damm's totally anti-symmetric quasigroup of order 10, zero on the diagonal.
constexpr std::uint8_t kDamm[10][10] = {
    {0, 3, 1, 7, 5, 9, 8, 6, 4, 2}, {7, 0, 9, 2, 1, 5, 4, 8, 6, 3}, {4, 2, 0, 6, 8, 7, 1, 3, 5, 9},
    {1, 7, 5, 0, 9, 8, 3, 4, 2, 6}, {6, 1, 2, 3, 0, 4, 5, 9, 7, 8}, {3, 6, 7, 4, 2, 0, 9, 5, 8, 1},
    {5, 8, 6, 9, 7, 2, 0, 1, 3, 4}, {8, 9, 4, 5, 3, 6, 2, 0, 1, 7}, {9, 4, 3, 8, 6, 1, 7, 2, 0, 5},
    {2, 5, 8, 1, 4, 3, 6, 7, 9, 0},
};

// Luhn's doubled digit with its two decimal digits added.
constexpr std::uint8_t kLuhnDoubled[10] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};

// MOD 37,36 carries P from 1 to 36 between characters; it starts at 36.
constexpr std::uint8_t kIsoStart = 36;

std::uint8_t valueOf(CheckScheme scheme, char byte) {
    const auto b = static_cast<unsigned char>(byte);
    const std::uint8_t value = scheme == CheckScheme::Iso7064Mod37_36 ? kAlphanumericValue[b]
                               : b >= '0' && b <= '9'                 ? static_cast<std::uint8_t>(b - '0')
                                                                      : kNotProtected;
    if (value == kNotProtected) {
        throw std::invalid_argument(
            "a check character protects only " +
            std::string(scheme == CheckScheme::Iso7064Mod37_36 ? "letters and digits" : "digits"));
    }
    return value;
}

std::uint8_t isoStep(std::uint8_t p, std::uint8_t value) noexcept {
    // One MOD 37,36 step: S = (P + value) mod 36 with 0 read as 36, then P = 2S mod 37. From the
    // start 36 with "5": S = 41 mod 36 = 5, and P = 10.
    const unsigned s = (p + value) % 36;
    return static_cast<std::uint8_t>((2 * (s == 0 ? 36 : s)) % 37);
}

// The state after head, a payload without its last character.
std::uint8_t stateAfter(CheckScheme scheme, std::string_view head) {
    switch (scheme) {
    case CheckScheme::Iso7064Mod37_36: {
        std::uint8_t p = kIsoStart;
        for (const char c : head) {
            p = isoStep(p, valueOf(scheme, c));
        }
        return p;
    }
    case CheckScheme::Luhn: {
        // The payload's last digit is doubled, and every second one before it.
        unsigned sum = 0;
        for (std::size_t i = 0; i < head.size(); ++i) {
            const std::uint8_t d = valueOf(scheme, head[i]);
            // Counting back from the end of head, characters at even distance are doubled: for
            // payload "79", head is "7" at distance 1, so the sum is 7 and the 9 is doubled in
            // finish.
            sum += (head.size() - i) % 2 == 0 ? kLuhnDoubled[d] : d;
        }
        return static_cast<std::uint8_t>(sum % 10);
    }
    case CheckScheme::Damm: {
        std::uint8_t interim = 0;
        for (const char c : head) {
            interim = kDamm[interim][valueOf(scheme, c)];
        }
        return interim;
    }
    }
    // Reached only for a value outside the named schemes.
    throw std::invalid_argument("unknown check character scheme");
}

char finish(CheckScheme scheme, std::uint8_t state, char last) {
    const std::uint8_t value = valueOf(scheme, last);
    switch (scheme) {
    case CheckScheme::Iso7064Mod37_36:
        // The check value makes the final sum 1 modulo 36.
        return kAlphanumerics[(37 - isoStep(state, value)) % 36];
    case CheckScheme::Luhn:
        // For payload "79": 7 plus the doubled 9 (18, digits added to 9) is 16, and (10 - 6) mod
        // 10 = 4 gives "4".
        return static_cast<char>('0' + (10 - (state + kLuhnDoubled[value]) % 10) % 10);
    case CheckScheme::Damm:
        return static_cast<char>('0' + kDamm[state][value]);
    }
    throw std::invalid_argument("unknown check character scheme");
}

void requirePayload(std::string_view payload) {
    if (payload.empty()) {
        throw std::invalid_argument("a check character needs at least one character to protect");
    }
}

} // namespace

bool protects(CheckScheme scheme, char byte) noexcept {
    const auto b = static_cast<unsigned char>(byte);
    return scheme == CheckScheme::Iso7064Mod37_36 ? kAlphanumericValue[b] != kNotProtected
                                                  : b >= '0' && b <= '9';
}

char checkCharacter(CheckScheme scheme, std::string_view payload) {
    requirePayload(payload);
    return finish(scheme, stateAfter(scheme, payload.substr(0, payload.size() - 1)), payload.back());
}

bool hasValidCheckCharacter(CheckScheme scheme, std::string_view code) noexcept {
    // Fewer than two characters leaves no payload. Every character is tested with protects first,
    // so checkCharacter below cannot throw inside this noexcept function.
    if (code.size() < 2 || !protects(scheme, code.back())) {
        return false;
    }
    const std::string_view payload = code.substr(0, code.size() - 1);
    for (const char c : payload) {
        if (!protects(scheme, c)) {
            return false;
        }
    }
    const char given = code.back();
    // checkCharacter yields only digits and capitals, so a lower-case check letter is raised to
    // match; the digit schemes never see a letter here.
    const char upper = given >= 'a' && given <= 'z' ? static_cast<char>(given - 'a' + 'A') : given;
    return checkCharacter(scheme, payload) == upper;
}

char CheckCharacterCache::of(std::string_view payload) {
    requirePayload(payload);
    const std::string_view head = payload.substr(0, payload.size() - 1);
    // Recomputes only when the head changed; finish still validates the last character on every
    // call.
    if (!known_ || head != head_) {
        // Cleared first, so an exception from stateAfter or head_.assign never leaves state_
        // paired with a different head_.
        known_ = false;
        state_ = stateAfter(scheme_, head);
        head_.assign(head);
        known_ = true;
    }
    return finish(scheme_, state_, payload.back());
}

} // namespace cardgen
