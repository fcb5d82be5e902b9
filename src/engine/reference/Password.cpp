/*
 * Builds passwords from a RandomGenerator, one draw or more per character. Depending on the mode,
 * a character is a digit 0–9, one of 24 letters a–x or A–X, a letter with a coin flip for its
 * case, or a coin flip between a digit and a letter. appendPassword checks the mode, re-seeds once
 * and fills the characters in place. makePassword wraps it in a TextValue.
 */
#include "engine/reference/Password.h"

#include <stdexcept>
#include <utility>

namespace cardgen {

namespace {

// 24 letters: "a" to "x" (or "A" to "X") from a draw of 1 to 24.
constexpr char kBeforeLower = 'a' - 1;
constexpr char kBeforeUpper = 'A' - 1;

char drawDigit(RandomGenerator& random) {
    return static_cast<char>('0' + random.randomInRange(0, 9));
}

char drawLetter(RandomGenerator& random, char beforeFirst) {
    return static_cast<char>(beforeFirst + random.randomInRange(1, 24));
}

// The letter is drawn before the case, and a case draw of 0 means upper. Swapping the two draws
// would change every password produced from a given generator state.
char drawMixedCaseLetter(RandomGenerator& random) {
    const std::int32_t letter = random.randomInRange(1, 24);
    const bool upper = random.randomInRange(0, 1) == 0;
    return static_cast<char>((upper ? kBeforeUpper : kBeforeLower) + letter);
}

// Each character costs a draw for the choice (0 means digit) and then a draw for the character
// itself.
char drawDigitOrLetter(RandomGenerator& random, char beforeFirstLetter) {
    return random.randomInRange(0, 1) == 0 ? drawDigit(random) : drawLetter(random, beforeFirstLetter);
}

template <typename Draw> void fill(char* first, char* last, Draw draw) {
    for (; first != last; ++first) {
        *first = draw();
    }
}

// One loop per mode keeps the mode switch out of the per-character path.
void drawCharacters(char* first, char* last, PasswordMode mode, RandomGenerator& random) {
    switch (mode) {
    case PasswordMode::Digits:
        return fill(first, last, [&] { return drawDigit(random); });
    case PasswordMode::LowerLetters:
        return fill(first, last, [&] { return drawLetter(random, kBeforeLower); });
    case PasswordMode::UpperLetters:
        return fill(first, last, [&] { return drawLetter(random, kBeforeUpper); });
    case PasswordMode::MixedCaseLetters:
        return fill(first, last, [&] { return drawMixedCaseLetter(random); });
    case PasswordMode::DigitsLower:
        return fill(first, last, [&] { return drawDigitOrLetter(random, kBeforeLower); });
    case PasswordMode::DigitsUpper:
        return fill(first, last, [&] { return drawDigitOrLetter(random, kBeforeUpper); });
    }
}

// Rejects enum values outside the six named modes, such as one cast from an arbitrary integer.
bool isKnown(PasswordMode mode) noexcept {
    switch (mode) {
    case PasswordMode::Digits:
    case PasswordMode::LowerLetters:
    case PasswordMode::UpperLetters:
    case PasswordMode::MixedCaseLetters:
    case PasswordMode::DigitsLower:
    case PasswordMode::DigitsUpper:
        return true;
    }
    return false;
}

} // namespace

void appendPassword(std::string& out, PasswordMode mode, std::int32_t length, RandomGenerator& random) {
    if (!isKnown(mode)) {
        throw std::invalid_argument("Unknown password mode.");
    }
    // The re-seed happens before the length check, so even an empty password re-seeds the
    // generator once.
    random.reseedFromClock();
    if (length < 1) {
        return;
    }
    const std::size_t start = out.size();
    // The string is grown first so the characters can be written straight into it.
    out.resize(start + static_cast<std::size_t>(length));
    try {
        drawCharacters(out.data() + start, out.data() + out.size(), mode, random);
    } catch (...) {
        // Leave no half-made password behind.
        out.resize(start);
        throw;
    }
}

TextValue makePassword(PasswordMode mode, std::int32_t length, RandomGenerator& random) {
    std::string bytes;
    appendPassword(bytes, mode, length, random);
    return TextValue::fromTrustedBytes(std::move(bytes));
}

} // namespace cardgen
