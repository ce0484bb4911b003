// sixthRoot and singleOfSixthRootOver against the library pow: the root
// within its bound of the exact value over every binade of the singles, and
// the single of root/n identical to the single of pow's quotient wherever the
// routine gives one.
#include "common/sixth_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

namespace tavrune {
namespace {

// Every positive normal single is bits 0x00800000 to 0x7F7FFFFF; a stride
// prime to 2^23 visits every binade at many places of the mantissa, and the
// interval edges of the table (multiples of 2^16) through the neighbours
// added to each.
template <typename Check>
void forSinglesAcrossTheRange(Check check) {
    for (std::uint32_t bits = 0x00800000u; bits < 0x7F800000u; bits += 8191u) {
        for (std::uint32_t near : {bits, bits & ~0xFFFFu, (bits & ~0xFFFFu) - 1u}) {
            if (near >= 0x00800000u && near < 0x7F800000u) check(std::bit_cast<float>(near));
        }
    }
}

TEST(SixthRootTest, WithinTwoToTheMinus44OfTheExactRoot) {
    double worst = 0.0;
    forSinglesAcrossTheRange([&](float x) {
        const long double exact = std::pow(static_cast<long double>(x), 1.0L / 6.0L);
        const long double error = std::fabs((sixthRoot(x) - exact) / exact);
        worst = std::max(worst, static_cast<double>(error));
    });
    EXPECT_LT(worst, 0x1p-44);
    EXPECT_GT(worst, 0.0);  // the sweep reached values the series approximates
}

TEST(SixthRootTest, PowersOfSixtyFourGiveTheirRootsExactly) {
    EXPECT_EQ(singleOfSixthRootOver(1.0f, 1.0), 1.0f);
    EXPECT_EQ(singleOfSixthRootOver(64.0f, 1.0), 2.0f);
    EXPECT_EQ(singleOfSixthRootOver(0x1p-120f, 1.0), 0x1p-20f);
    EXPECT_EQ(singleOfSixthRootOver(0x1p120f, 0.5), 0x1p21f);
}

// The single of pow(x, 1/6)/n, as the profile engine computed it before.
float viaPow(float x, float n) {
    return static_cast<float>(std::pow(static_cast<double>(x), 1.0 / 6.0) / static_cast<double>(n));
}

TEST(SixthRootTest, QuotientIsPowsSingleWhereverGiven) {
    // Manning roughness of real channels, and a divisor that is not a single.
    for (const float n : {0.014f, 0.0225f, 0.011f, 0.1f, 1.0f}) {
        long given = 0, declined = 0;
        forSinglesAcrossTheRange([&](float x) {
            if (const std::optional<float> C = singleOfSixthRootOver(x, n)) {
                ++given;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(*C),
                          std::bit_cast<std::uint32_t>(viaPow(x, n)))
                    << "x = " << x << ", n = " << n;
            } else {
                ++declined;
            }
        });
        // Near-boundary quotients are rare: the fast path is the rule.
        EXPECT_LT(declined * 100, given) << "n = " << n;
    }
}

TEST(SixthRootTest, QuotientIsPowsSingleOverHydraulicRadii) {
    // Hydraulic radii of real channels, densely: every single from 0.01 m to
    // 20 m in a random sample of two million.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<float> radius(0.01f, 20.0f);
    long declined = 0;
    for (int k = 0; k < 2000000; ++k) {
        const float R = radius(random);
        if (const std::optional<float> C = singleOfSixthRootOver(R, 0.014f)) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(*C),
                      std::bit_cast<std::uint32_t>(viaPow(R, 0.014f)))
                << "R = " << R;
        } else {
            ++declined;
        }
    }
    EXPECT_GT(declined, 0);  // the near-boundary test does run
    EXPECT_LT(declined, 20000);
}

TEST(SixthRootTest, DeclinesWhatItCannotBeSureOf) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        float x;
        double divisor;
    } cases[] = {
        {0.0f, 0.014},           // zero
        {-1.0f, 0.014},          // negative
        {0x1p-140f, 0.014},      // subnormal
        {kInfinity, 0.014},      // infinite
        {std::nanf(""), 0.014},  // not a number
        {1.0f, 0.0},             // division by zero
        {1.0f, -0.014},          // a negative divisor
        {1.0f, std::numeric_limits<double>::infinity()},
        {1e38f, 1e-40},  // a quotient beyond the singles
        {1.0f, 1e300},   // a quotient below the normal singles
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(singleOfSixthRootOver(c.x, c.divisor).has_value())
            << c.x << " / " << c.divisor;
    }
}

}  // namespace
}  // namespace tavrune
