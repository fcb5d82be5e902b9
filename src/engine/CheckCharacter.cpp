/*
 * Computes and checks the check characters of three schemes, each carried as a small state over
 * the characters: ISO 7064 MOD 37,36 with P from 1 to 36, Luhn with a running sum modulo 10, and
 * Damm with a quasigroup row. advance folds every character but the last into that state. Finish
 * tables built at compile time map the state and the last byte to the check character, or to '\0'
 * for a byte the scheme cannot protect. CheckCharacterCache keeps the prefix's state for both
 * parities and the finish row of the last head, so a line whose head repeats costs one table
 * look-up.
 */
#include "engine/CheckCharacter.h"

#include <utility>

#include <stdexcept>

namespace cardgen {

namespace {

// Both name look-ups scan this one table, so a name and its scheme stay paired in one place. The
// names match exactly, so "Luhn" is no scheme.
constexpr std::array<std::pair<std::string_view, CheckScheme>, 3> kSchemeNames{{
    {"iso7064", CheckScheme::Iso7064Mod37_36},
    {"luhn", CheckScheme::Luhn},
    {"damm", CheckScheme::Damm},
}};

} // namespace

std::string_view checkSchemeName(CheckScheme scheme) noexcept {
    for (const auto& [name, value] : kSchemeNames) {
        if (value == scheme) {
            return name;
        }
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "unknown";
}

std::optional<CheckScheme> checkSchemeNamed(std::string_view name) noexcept {
    for (const auto& [known, scheme] : kSchemeNames) {
        if (known == name) {
            return scheme;
        }
    }
    return std::nullopt;
}

namespace {

// Lies above every real value (0 to 35), so it cannot be mistaken for a protected byte.
constexpr std::uint8_t kNotProtected = 0xFF;
// A character's index is its MOD 37,36 value ('0' is 0, 'A' is 10, 'Z' is 35), and the check
// character is picked from here by that value.
constexpr std::string_view kAlphanumerics = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// MOD 37,36 works on values 0 to 35; a lower-case letter reads as its capital.
constexpr std::array<std::uint8_t, 256> kAlphanumericValue = [] {
    std::array<std::uint8_t, 256> values{};
    // Filled first so that every byte not set below, spaces and punctuation included, reads as
    // unprotected.
    values.fill(kNotProtected);
    for (std::size_t v = 0; v < kAlphanumerics.size(); ++v) {
        values[static_cast<unsigned char>(kAlphanumerics[v])] = static_cast<std::uint8_t>(v);
        if (v >= 10) {
            // Only for letters (v from 10): the lower-case form takes the same value, so 'a' and
            // 'A' both give 10.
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

constexpr std::uint8_t valueOrNone(CheckScheme scheme, unsigned char byte) noexcept {
    if (scheme == CheckScheme::Iso7064Mod37_36) {
        return kAlphanumericValue[byte];
    }
    // Luhn and Damm take digits only, each valued as its decimal digit.
    return byte >= '0' && byte <= '9' ? static_cast<std::uint8_t>(byte - '0') : kNotProtected;
}

[[noreturn]] void refuse(CheckScheme scheme) {
    throw std::invalid_argument(
        "a check character protects only " +
        std::string(scheme == CheckScheme::Iso7064Mod37_36 ? "letters and digits" : "digits"));
}

std::uint8_t valueOf(CheckScheme scheme, char byte) {
    const std::uint8_t value = valueOrNone(scheme, static_cast<unsigned char>(byte));
    // Turns an unprotected byte into std::invalid_argument, so the tables are never indexed with
    // 0xFF.
    if (value == kNotProtected) {
        refuse(scheme);
    }
    return value;
}

constexpr std::uint8_t isoStep(std::uint8_t p, std::uint8_t value) noexcept {
    // Example: P 36 and 'A' (10) give s 10, then 20 modulo 37, so P becomes 20. An s of 0 counts
    // as 36, and 2·s is even and at most 72, so it never equals 37 and P stays in 1..36.
    const unsigned s = (p + value) % 36;
    return static_cast<std::uint8_t>((2 * (s == 0 ? 36 : s)) % 37);
}

// isoStep for every P and value: one look-up per character where two divisions chain.
constexpr auto kIsoNext = [] {
    // Row 0 is never reached, since P is never 0, but it keeps the row index equal to P.
    std::array<std::array<std::uint8_t, 36>, 37> next{};
    for (std::size_t p = 0; p < next.size(); ++p) {
        for (std::size_t value = 0; value < 36; ++value) {
            next[p][value] = isoStep(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(value));
        }
    }
    return next;
}();

constexpr std::uint8_t startState(CheckScheme scheme) noexcept {
    // Luhn starts from an empty sum and Damm from interim digit 0.
    return scheme == CheckScheme::Iso7064Mod37_36 ? kIsoStart : 0;
}

// The state after text, from the state before it; `after` payload characters follow
// text (Luhn doubles the last payload character and every second one before it).
std::uint8_t advance(CheckScheme scheme, std::uint8_t state, std::string_view text, std::size_t after) {
    switch (scheme) {
    case CheckScheme::Iso7064Mod37_36:
        for (const char c : text) {
            state = kIsoNext[state][valueOf(scheme, c)];
        }
        return state;
    case CheckScheme::Luhn: {
        // The incoming state is a partial sum modulo 10, which lets the prefix's sum carry over in
        // CheckCharacterCache.
        unsigned sum = state;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::uint8_t d = valueOf(scheme, text[i]);
            // A character's distance from the end of text, plus the characters still to follow,
            // sets its weight, and an even total is doubled. With after 1, the head's last
            // character stays single and the payload's last one, added in checkAfter, is doubled.
            sum += (text.size() - 1 - i + after) % 2 == 0 ? kLuhnDoubled[d] : d;
        }
        // Reducing keeps the state below 10, the only rows the Luhn finish table fills.
        return static_cast<std::uint8_t>(sum % 10);
    }
    case CheckScheme::Damm:
        for (const char c : text) {
            state = kDamm[state][valueOf(scheme, c)];
        }
        return state;
    }
    throw std::invalid_argument("unknown check character scheme");
}

// The check character from the state before the last character and that character.
constexpr char checkAfter(CheckScheme scheme, std::uint8_t state, std::uint8_t value) noexcept {
    switch (scheme) {
    // Example: P 36 and last character 'A' give a step of 20, so the check value is (37 - 20) % 36
    // = 17, which is 'H'. A step of 1 gives 36 % 36 = 0, the character '0'.
    case CheckScheme::Iso7064Mod37_36:
        // The check value makes the final sum 1 modulo 36.
        return kAlphanumerics[(37 - isoStep(state, value)) % 36];
    case CheckScheme::Luhn:
        // Adds the doubled last digit and picks the digit that brings the sum to a multiple of 10:
        // payload "1" gives 2, so the check digit is 8, and "18" sums to 10.
        return static_cast<char>('0' + (10 - (state + kLuhnDoubled[value]) % 10) % 10);
    case CheckScheme::Damm:
        // The interim digit after the last payload digit is itself the check digit, since the zero
        // diagonal then sends it to 0. Payload "5" gives row 0, column 5, so '9', and 9 followed
        // by 9 gives 0.
        return static_cast<char>('0' + kDamm[state][value]);
    }
    return '\0';
}

// checkAfter for every state and last byte, '\0' for a byte the scheme cannot
// protect: one look-up per line on the running-number path.
constexpr std::size_t kStates = 37;
using FinishTable = std::array<std::array<char, 256>, kStates>;

constexpr FinishTable finishTableOf(CheckScheme scheme) {
    FinishTable table{};
    for (std::size_t state = 0; state < kStates; ++state) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint8_t value = valueOrNone(scheme, static_cast<unsigned char>(byte));
            // Rows 10 and up are states Luhn and Damm never reach, and Damm's table has only 10
            // rows, so these rows stay '\0' instead of indexing past the table.
            table[state][byte] = value == kNotProtected ? '\0'
                                 : scheme != CheckScheme::Iso7064Mod37_36 && state >= 10
                                     ? '\0'
                                     : checkAfter(scheme, static_cast<std::uint8_t>(state), value);
        }
    }
    return table;
}

// Three tables of 37 by 256 bytes, all built at compile time.
constexpr FinishTable kIsoFinish = finishTableOf(CheckScheme::Iso7064Mod37_36);
constexpr FinishTable kLuhnFinish = finishTableOf(CheckScheme::Luhn);
constexpr FinishTable kDammFinish = finishTableOf(CheckScheme::Damm);

const std::array<char, 256>& finishRow(CheckScheme scheme, std::uint8_t state) {
    switch (scheme) {
    case CheckScheme::Iso7064Mod37_36:
        return kIsoFinish[state];
    case CheckScheme::Luhn:
        return kLuhnFinish[state];
    case CheckScheme::Damm:
        return kDammFinish[state];
    }
    // Reached only by a value outside the enum.
    throw std::invalid_argument("unknown check character scheme");
}

char finish(CheckScheme scheme, const std::array<char, 256>& row, char last) {
    const char check = row[static_cast<unsigned char>(last)];
    // The finish tables hold '\0' only for unprotected bytes, so a zero here means the last byte
    // is refused.
    if (check == '\0') {
        refuse(scheme);
    }
    return check;
}

void requirePayload(std::string_view payload) {
    // Without this check, size() - 1 and back() would run on an empty view.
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
    // Every character but the last is folded with one character still to follow; the last one goes
    // through the finish row.
    const std::string_view head = payload.substr(0, payload.size() - 1);
    return finish(scheme, finishRow(scheme, advance(scheme, startState(scheme), head, 1)), payload.back());
}

bool hasValidCheckCharacter(CheckScheme scheme, std::string_view code) noexcept {
    // A code shorter than two characters has no payload. Checking every byte first keeps
    // checkCharacter from throwing inside this noexcept function.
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
    // Check characters are digits and capitals, so a lower-case check letter is compared as its
    // capital.
    const char upper = given >= 'a' && given <= 'z' ? static_cast<char>(given - 'a' + 'A') : given;
    return checkCharacter(scheme, payload) == upper;
}

CheckCharacterCache::CheckCharacterCache(CheckScheme scheme, std::string_view fixedPrefix)
    : scheme_(scheme), prefix_(fixedPrefix) {
    // Luhn's weights on the prefix depend on whether an odd or even number of characters follows it.
    for (std::size_t parity = 0; parity < 2; ++parity) {
        // Both parities are worked out now, because the rest's length is known only per call.
        prefixState_[parity] = advance(scheme, startState(scheme), prefix_, parity);
    }
}

char CheckCharacterCache::recompute(std::string_view rest) {
    // With no rest, the prefix is the whole payload, and row_ and restHead_ are left as they were.
    if (rest.empty()) {
        return checkCharacter(scheme_, prefix_);
    }
    const std::string_view head = rest.substr(0, rest.size() - 1);
    // Cleared first so that if advance or finishRow throws, the inline path in of finds no row and
    // cannot use the previous head's row.
    row_ = nullptr;
    row_ = &finishRow(scheme_, advance(scheme_, prefixState_[rest.size() % 2], head, 1));
    // Stored only once the matching row is set, so the head and the row always belong together.
    restHead_.assign(head);
    // Even when the last byte is refused, row_ and restHead_ already hold the new head, so the
    // next rest with this head takes the inline path.
    return finish(scheme_, *row_, rest.back());
}

} // namespace cardgen
