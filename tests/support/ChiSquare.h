#pragma once

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string_view>

namespace cardgen::testing {

// Pearson's test of drawn characters against a uniform draw over `characters`. The
// threshold is the chi-square quantile with a false alarm once in a million runs
// (Wilson-Hilferty). Every character must have been drawn.
inline void expectUniform(std::string_view drawn, std::string_view characters) {
    std::map<char, double> counts;
    for (const char c : drawn) {
        ++counts[c];
    }
    const double expected = static_cast<double>(drawn.size()) / static_cast<double>(characters.size());
    double chiSquare = 0;
    for (const char c : characters) {
        chiSquare += std::pow(counts[c] - expected, 2) / expected;
    }
    const double df = static_cast<double>(characters.size() - 1);
    constexpr double kZ = 4.753; // one-sided normal quantile for 1e-6
    const double threshold = df * std::pow(1 - 2 / (9 * df) + kZ * std::sqrt(2 / (9 * df)), 3);
    EXPECT_LT(chiSquare, threshold);
    EXPECT_EQ(counts.size(), characters.size());
}

} // namespace cardgen::testing
