// appendFixed and writeFixedTo, the fixed-decimal routines of long tables,
// against formatNumber, the reference: the same text for every display pattern
// in use, over random values of every magnitude, every kind of rounding tie,
// negative values and values that round up to a new digit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "common/number_text.h"
#include "tests/support/display_pattern_rule.h"

namespace tavrune {
namespace {

// Every display pattern the windows, work files and reports use, and those
// beyond them (some beyond the routine's range of decimals), which must still
// agree.
constexpr std::size_t kPatternCount =
    std::size(rule::kPatternsInUse) + std::size(rule::kPatternsBeyondUse);
constexpr std::array<std::string_view, kPatternCount> kPatterns = [] {
    std::array<std::string_view, kPatternCount> all{};
    auto next =
        std::copy(std::begin(rule::kPatternsInUse), std::end(rule::kPatternsInUse), all.begin());
    std::copy(std::begin(rule::kPatternsBeyondUse), std::end(rule::kPatternsBeyondUse), next);
    return all;
}();

// writeFixedTo for each pattern of kPatterns, or nullptr for a pattern with
// more decimals than the routine takes (twelve).
using FixedWriter = char* (*)(char*, float);

template <std::size_t I>
constexpr FixedWriter fixedWriterOf() {
    constexpr DisplayPattern pattern(kPatterns[I]);
    if constexpr (pattern.maxDecimals <= 12) {
        return &writeFixedTo<pattern>;
    } else {
        return nullptr;
    }
}

template <std::size_t... I>
constexpr std::array<FixedWriter, kPatternCount> fixedWritersOf(std::index_sequence<I...>) {
    return {fixedWriterOf<I>()...};
}

constexpr auto kFixedWriters = fixedWritersOf(std::make_index_sequence<kPatternCount>());

std::string hexText(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

// Compares both routines with the reference for `value` and its negation
// under every pattern; returns the number of disagreements (the first few are
// reported with the value in hexadecimal, so a failure can be replayed).
// writeFixedTo may decline a value (nullptr); what it writes must agree.
int disagreements(const std::vector<float>& values) {
    int failures = 0;
    auto report = [&](float value, std::string_view patternText, const char* routine,
                      const std::string& fast, const std::string& reference) {
        if (++failures <= 10) {
            ADD_FAILURE() << "value " << hexText(value) << " pattern \"" << patternText
                          << "\": " << routine << " \"" << fast << "\", formatNumber \""
                          << reference << "\"";
        }
    };
    for (std::size_t p = 0; p < kPatternCount; ++p) {
        const std::string_view patternText = kPatterns[p];
        const DisplayPattern pattern(patternText);
        for (float v : values) {
            for (float value : {v, -v}) {
                std::string fast = "x";  // appended to, as in a line
                appendFixed(fast, value, pattern);
                const std::string reference = "x" + formatNumber(value, patternText);
                if (fast != reference) report(value, patternText, "appendFixed", fast, reference);
                if (kFixedWriters[p] == nullptr) continue;
                char text[64] = {'x'};
                if (const char* end = kFixedWriters[p](text + 1, value)) {
                    const std::string written(static_cast<const char*>(text), end);
                    if (written != reference) {
                        report(value, patternText, "writeFixedTo", written, reference);
                    }
                }
            }
        }
    }
    return failures;
}

TEST(AppendFixed, RandomBitPatterns) {
    std::mt19937 random(20240611);
    std::vector<float> values;
    while (values.size() < 12000) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(value)) values.push_back(value);
    }
    EXPECT_EQ(disagreements(values), 0);
}

TEST(AppendFixed, EveryDecadeFromTinyToHuge) {
    // Uniform in each decade from 1e-20 to 1e15, so every magnitude near the
    // routine's limits and all the ordinary ones are covered alike.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::vector<float> values;
    for (int decade = -20; decade <= 15; ++decade) {
        for (int k = 0; k < 300; ++k) {
            values.push_back(static_cast<float>(mantissa(random) * std::pow(10.0, decade)));
        }
    }
    EXPECT_EQ(disagreements(values), 0);
}

TEST(AppendFixed, TiesOfTheSevenDigitRounding) {
    // Floats in [2^22, 2^23) step by 0.5 and in [2^23, 2^24) by 1: halves at
    // the seventh significant digit are exact there and round to the even
    // digit. Nearby values, one float either side, are near ties.
    std::vector<float> values;
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> whole(4194304, 8388607);
    std::uniform_int_distribution<std::uint32_t> tens(838861, 1677721);
    for (int k = 0; k < 1000; ++k) {
        const float half = static_cast<float>(whole(random)) + 0.5f;
        const float fives = static_cast<float>(tens(random) * 10 + 5);  // 8 digits ending in 5
        for (float tie : {half, fives}) {
            values.push_back(tie);
            values.push_back(std::nextafter(tie, 0.0f));
            values.push_back(std::nextafter(tie, 1e30f));
        }
    }
    EXPECT_EQ(disagreements(values), 0);
}

TEST(AppendFixed, TiesOfTheDecimalRounding) {
    // Values whose seven digits end in a 5 just past the kept decimals
    // (0.0005, 2.675, 1.0005, ...), for every number of decimals in use:
    // rounded half away from zero.
    std::vector<float> values = {0.0005f, 0.005f, 0.05f, 0.5f, 2.675f, 1.0005f, 0.00005f, 2.5f};
    std::mt19937 random(13);
    for (int decimals = 0; decimals <= 7; ++decimals) {
        const double unit = std::pow(10.0, -decimals);
        for (std::uint32_t digits : {1u, 2u, 3u, 4u, 5u, 6u}) {
            std::uniform_int_distribution<std::uint32_t> draw(
                0, static_cast<std::uint32_t>(std::pow(10.0, digits)));
            for (int k = 0; k < 150; ++k) {
                values.push_back(static_cast<float>((draw(random) + 0.5) * unit));
            }
        }
    }
    EXPECT_EQ(disagreements(values), 0);
}

TEST(AppendFixed, RoundingUpToANewDigit) {
    // 9.9999995, 99.95, 0.0995, 999999.95, ...: all nines that round up to a
    // one followed by zeros, at the seven-digit step or at the decimals; and
    // the floats around every power of ten.
    std::vector<float> values;
    for (int power = -12; power <= 12; ++power) {
        const double ten = std::pow(10.0, power);
        for (int decimals = 0; decimals <= 8; ++decimals) {
            const float below = static_cast<float>(ten - 0.5 * std::pow(10.0, -decimals));
            if (below > 0.0f) {
                float v = below;
                for (int k = 0; k < 3; ++k) v = std::nextafter(v, 0.0f);
                for (int k = 0; k < 7; ++k, v = std::nextafter(v, 1e30f)) values.push_back(v);
            }
        }
        float v = static_cast<float>(ten);
        for (int k = 0; k < 4; ++k) v = std::nextafter(v, 0.0f);
        for (int k = 0; k < 9; ++k, v = std::nextafter(v, 1e30f)) values.push_back(v);
        values.push_back(static_cast<float>(ten * 0.99999995));
        values.push_back(static_cast<float>(ten * 9.9999995));
    }
    EXPECT_EQ(disagreements(values), 0);
}

TEST(AppendFixed, ZerosLimitsAndValuesThatRoundToZero) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::vector<float> values = {
        0.0f,
        -0.0f,
        tiny,
        std::numeric_limits<float>::min(),
        1e-5f,
        0.00004f,
        0.00005f,
        0.0001f,
        0.4f,
        1e10f,
        1e11f,
        99999999999.0f,
        1e12f,
        1e15f,
        1e30f,
        std::numeric_limits<float>::max(),
        0.1f,
        0.2f,
        0.3f,
        1.0f / 3.0f,
        2.0000005f,
        1234567.8f,
        123456789.f,
        9.99999f,
        -1.23456f,
        3.6f,
        46.0f,
        0.014f,
        0.0224f,
        1.86689162f,
        std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    EXPECT_EQ(disagreements(values), 0);
}

TEST(WriteFixedTo, TakesOrdinaryValuesAndDeclinesOnlyOutsideItsRange) {
    // The fast routine must not fall back on the values of ordinary tables,
    // or long tables lose its speed; it declines only what it cannot write.
    constexpr DisplayPattern kDepth("##0.0###"), kSlope("##0.0######");
    struct Case {
        float value;
        bool taken;
    };
    const Case cases[] = {
        {3.6f, true},
        {1.86689162f, true},
        {0.000461f, true},
        {9999.999f, true},
        {0.0f, true},
        {-0.0f, true},
        {1e-20f, true},
        {-12.5f, true},
        {12345.67f, true},
        {123456.7f, true},
        {9999999.f, true},
        {1e7f, false},
        {1e30f, false},
        {1e-45f, false},
        {std::numeric_limits<float>::infinity(), false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        char text[64];
        EXPECT_EQ(writeFixedTo<kDepth>(text, c.value) != nullptr, c.taken) << hexText(c.value);
    }
    // Twelve decimals of a value just below 10^7: units just below 10^19.
    constexpr DisplayPattern kTwelve("0.0##########");
    char text[64];
    const char* end = writeFixedTo<kTwelve>(text, 9999999.0f);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(text), end), "9999999.0");
    EXPECT_NE(writeFixedTo<kSlope>(text, 1000.5f), nullptr);
}

TEST(WriteFixedTo, ReciprocalDivisionIsExactOverItsWholeRange) {
    // The quotients the rounding step takes by multiplication, checked at
    // every multiple of each divisor and one below it, up to 2^24, where a
    // reciprocal that is too small or too large would first show.
    using namespace fixed_format_detail;
    for (int s = 1; s <= 7; ++s) {
        const std::uint64_t divisor = kWholePowersOfTen[static_cast<std::size_t>(s)];
        const Reciprocal r = kReciprocals[static_cast<std::size_t>(s)];
        int failures = 0;
        for (std::uint64_t n = divisor - 1; n < (std::uint64_t{1} << kReciprocalBits);
             n += divisor) {
            for (std::uint64_t m : {n, n + 1}) {
                if (m >= (std::uint64_t{1} << kReciprocalBits)) continue;
                if (((m * r.multiplier) >> r.shift) != m / divisor && ++failures <= 5) {
                    ADD_FAILURE() << m << " / " << divisor;
                }
            }
        }
        const std::uint64_t top = (std::uint64_t{1} << kReciprocalBits) - 1;
        EXPECT_EQ((top * r.multiplier) >> r.shift, top / divisor) << divisor;
    }
}

TEST(AppendFixed, PatternIsReadAsFormatNumberReadsIt) {
    struct Case {
        std::string_view text;
        bool point, zeroBeforePoint;
        int minDecimals, maxDecimals;
    };
    const Case cases[] = {
        {"#0.000#", true, true, 3, 4}, {"###.0", true, false, 1, 1}, {"###", false, false, 0, 0},
        {"0.##", true, true, 0, 2},    {"0", false, true, 0, 0},     {"", false, false, 0, 0},
        {"a0.0b#", true, true, 1, 2},  // other characters are ignored
    };
    for (const auto& c : cases) {
        const DisplayPattern p(c.text);
        EXPECT_EQ(p.point, c.point) << c.text;
        EXPECT_EQ(p.zeroBeforePoint, c.zeroBeforePoint) << c.text;
        EXPECT_EQ(p.minDecimals, c.minDecimals) << c.text;
        EXPECT_EQ(p.maxDecimals, c.maxDecimals) << c.text;
    }
}

}  // namespace
}  // namespace tavrune
