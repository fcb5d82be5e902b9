#include "engine/PasswordStrength.h"

#include "engine/PasswordClass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

namespace cardgen {

namespace {

// Below this expected count of one password in the batch, the series for its
// repeats is exact to double precision where the closed form would cancel.
constexpr double kSeriesBelow = 1e-4;

// E[max(X - 1, 0)] for X ~ Binomial(n, p): the repeats of one password of chance p,
// as a natural logarithm (-inf for none).
double logRepeatsOfOne(double n, double logP) {
    const double p = std::exp(logP);
    if (n * p < kSeriesBelow) {
        // C(n,2)p^2 - C(n,3)p^3 + C(n,4)p^4 - ...
        const double correction = -(n - 2) * p / 3 + (n - 2) * (n - 3) * p * p / 12;
        return std::log(n * (n - 1) / 2) + 2 * logP + std::log1p(correction);
    }
    const double repeats = n * p + std::expm1(n * std::log1p(-p));
    return repeats > 0 ? std::log(repeats) : -std::numeric_limits<double>::infinity();
}

// Sums the repeats over every password, grouped by how many characters of each
// weight it holds: all passwords with the same make-up share one chance.
class RepeatSum {
public:
    RepeatSum(std::span<const CharacterWeight> weights, std::int32_t length, double count)
        : weights_(weights), length_(length), count_(count) {}

    double run() {
        addFrom(0, length_, std::lgamma(length_ + 1.0), 0.0);
        return sum_;
    }

private:
    // Places `left` more characters among weights[group..]; logCount and logP are those
    // of the characters placed so far (logCount with the multinomial's numerator).
    void addFrom(std::size_t group, std::int32_t left, double logCount, double logP) {
        const CharacterWeight& w = weights_[group];
        if (group + 1 == weights_.size()) {
            logCount += left * std::log(static_cast<double>(w.characters)) - std::lgamma(left + 1.0);
            logP += left * std::log(w.chance);
            sum_ += std::exp(logCount + logRepeatsOfOne(count_, logP));
            return;
        }
        for (std::int32_t here = 0; here <= left; ++here) {
            addFrom(group + 1, left - here,
                    logCount + here * std::log(static_cast<double>(w.characters)) - std::lgamma(here + 1.0),
                    logP + here * std::log(w.chance));
        }
    }

    std::span<const CharacterWeight> weights_;
    std::int32_t length_;
    double count_;
    double sum_ = 0;
};

// Figures for people: whole numbers in full up to 10^15, then three digits and a power.
std::string figure(double value) {
    char text[64];
    if (value == 0) {
        return "0";
    }
    if (value >= 1e15 || value < 1e-3) {
        std::snprintf(text, sizeof text, "%.3g", value);
    } else if (value >= 1e6 || value == std::floor(value)) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else {
        std::snprintf(text, sizeof text, "%.4g", value);
    }
    return text;
}

// 2^log2 in full up to 10^15, then as a mantissa and a power of ten (never overflows).
std::string powerOfTwo(double log2) {
    const double log10 = log2 * std::log10(2.0);
    if (log10 < 15) {
        return figure(std::round(std::exp2(log2)));
    }
    const double exponent = std::floor(log10);
    char text[64];
    std::snprintf(text, sizeof text, "%.2fe%.0f", std::pow(10.0, log10 - exponent), exponent);
    return text;
}

std::string bits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value == std::floor(value) ? "%.0f" : "%.1f", value);
    return text;
}

} // namespace

PasswordStrength passwordStrength(std::span<const CharacterWeight> weights, std::int32_t length,
                                  std::int64_t count) {
    if (weights.empty() || length < 0) {
        throw std::invalid_argument("password strength needs characters and a length of 0 or more");
    }
    PasswordStrength s;
    s.length = length;
    double highest = 0;
    for (const CharacterWeight& w : weights) {
        s.characters += w.characters;
        highest = std::max(highest, w.chance);
    }
    s.bitsPerCharacter = -std::log2(highest);
    s.bits = length * s.bitsPerCharacter;
    s.spaceLog2 = length * std::log2(static_cast<double>(s.characters));
    s.oneGuessChance = std::exp2(-s.bits);
    s.expectedRepeats = count < 2 ? 0 : RepeatSum(weights, length, static_cast<double>(count)).run();
    // The small allowance keeps a length that reaches 40 bits exactly from being passed over.
    s.lengthFor40Bits =
        static_cast<std::int32_t>(std::ceil(PasswordStrength::kWarningBits / s.bitsPerCharacter - 1e-9));
    return s;
}

std::string formatStrengthReport(const PasswordStrength& strength, std::int64_t count) {
    std::string report = "strength of " + std::to_string(count) + " passwords of " +
                         std::to_string(strength.length) + " characters:\n";
    report += "  " + bits(strength.bits) + " bits per password (min-entropy)\n";
    report += "  " + std::to_string(strength.characters) + "^" + std::to_string(strength.length) + " = " +
              powerOfTwo(strength.spaceLog2) + " possible passwords\n";
    report += "  " + figure(strength.expectedRepeats) + " repeated passwords expected in this batch\n";
    report += "  1 in " + powerOfTwo(strength.bits) +
              ": the chance that one guess at a known card's password hits\n";
    if (strength.weak()) {
        report += "  warning: fewer than " + bits(PasswordStrength::kWarningBits) + " bits; length " +
                  std::to_string(strength.lengthFor40Bits) + " would give " +
                  bits(strength.lengthFor40Bits * strength.bitsPerCharacter) + " bits\n";
    }
    return report;
}

std::vector<CharacterWeight> characterWeights(const CharacterTable& table) {
    std::map<char, unsigned> bytesOf;
    for (unsigned byte = 0; byte < table.usedBytes(); ++byte) {
        ++bytesOf[table[static_cast<unsigned char>(byte)]];
    }
    std::map<unsigned, std::size_t> charactersWith;
    for (const auto& [character, bytes] : bytesOf) {
        ++charactersWith[bytes];
    }
    std::vector<CharacterWeight> weights;
    for (const auto& [bytes, characters] : charactersWith) {
        weights.push_back({characters, static_cast<double>(bytes) / table.usedBytes()});
    }
    return weights;
}

PasswordStrength classStrength(PasswordMode mode, bool withoutLookalikeCharacters, std::int32_t length,
                               std::int64_t count) {
    const std::vector<CharacterWeight> weights =
        characterWeights(passwordTable(mode, withoutLookalikeCharacters));
    return passwordStrength(weights, length, count);
}

std::string strengthReport(PasswordMode mode, bool withoutLookalikeCharacters, std::int32_t length,
                           std::int64_t count) {
    return formatStrengthReport(classStrength(mode, withoutLookalikeCharacters, length, count), count);
}

} // namespace cardgen
