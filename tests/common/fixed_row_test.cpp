// FixedRowFormat against formatNumber, the reference: every row it writes is
// the line of the eight formatNumber texts in their print zones, over random
// values of every magnitude, rounding ties, negative values and values that
// round up to a new digit; and it writes nothing for what it does not take.
#include "common/fixed_row.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "common/number_text.h"

namespace tavrune {
namespace {

using Row = std::array<float, FixedRowFormat::kItems>;
using PatternTexts = std::array<std::string_view, FixedRowFormat::kItems>;

constexpr PatternTexts kWorkFileRow = {"##0.0###", "####0.0##", "#####0.0##", "##0.0##",
                                       "##0.0##",  "###0.0##",  "###0.0##",   "##0.0######"};
// Other patterns of the supported form: one to seven decimals, some of them
// fixed ('0'), integer parts of any width.
constexpr PatternTexts kOtherRow = {"0.0",     "#0.00", "0.000#",  "##0.0000",
                                    "0.0####", "0.#",   "##0.0##", "0.00#####"};

constexpr FixedRowFormat formatOf(const PatternTexts& texts) {
    return FixedRowFormat({DisplayPattern(texts[0]), DisplayPattern(texts[1]),
                           DisplayPattern(texts[2]), DisplayPattern(texts[3]),
                           DisplayPattern(texts[4]), DisplayPattern(texts[5]),
                           DisplayPattern(texts[6]), DisplayPattern(texts[7])});
}

// The line as the result-file writer builds it: each item from column
// 1 + 14k, blanks up to the next zone, CR LF after the last.
std::string referenceLine(const Row& row, const PatternTexts& patterns) {
    std::string line;
    for (std::size_t k = 0; k < row.size(); ++k) {
        line += formatNumber(row[k], patterns[k]);
        if (k + 1 < row.size()) {
            line.resize((k + 1) * FixedRowFormat::kZoneWidth, ' ');
        }
    }
    return line + "\r\n";
}

// A value of one of the kinds the rows must get right.
float someValue(std::mt19937& random) {
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-9, 6);
    const double sign = unit(random) < 0.2 ? -1.0 : 1.0;
    switch (kind(random)) {
        case 0:  // any magnitude the routine takes
            return static_cast<float>(sign * std::pow(10.0, exponent(random) + unit(random)));
        case 1: {  // a tie of the last decimal place: k + 1/2 units, exact in binary
            const int units = std::uniform_int_distribution<int>(0, 200000)(random);
            const double scale =
                std::ldexp(1.0, -std::uniform_int_distribution<int>(1, 12)(random));
            return static_cast<float>(sign * (units + 0.5) * scale);
        }
        case 2: {  // just below a power of ten: rounds up to a new digit
            const double power = std::pow(10.0, std::uniform_int_distribution<int>(-3, 6)(random));
            return std::nextafter(static_cast<float>(sign * power), 0.0f);
        }
        case 3: {  // a number of few decimals, the rest trailing zeros
            const int cents = std::uniform_int_distribution<int>(1, 99999)(random);
            return static_cast<float>(sign * cents / 100.0);
        }
        case 4:  // small values: all decimals zero or one digit left
            return static_cast<float>(sign * std::pow(10.0, -4.0 - 4.0 * unit(random)));
        default:  // the magnitudes of a profile table
            return static_cast<float>(sign * (0.5 + 20.0 * unit(random)));
    }
}

class FixedRowTest : public ::testing::TestWithParam<PatternTexts> {};

TEST_P(FixedRowTest, RowsItWritesAreFormatNumbersInZones) {
    if (!FixedRowFormat::available()) GTEST_SKIP() << "no AVX-512 on this processor";
    const PatternTexts& patterns = GetParam();
    const FixedRowFormat format = formatOf(patterns);
    std::mt19937 random(20261216);
    int written = 0;
    constexpr int kRows = 200000;
    for (int n = 0; n < kRows; ++n) {
        Row row;
        for (float& value : row) value = someValue(random);
        char line[FixedRowFormat::kLineRoom];
        const std::size_t length = format.write(line, row);
        if (length == 0) continue;
        ++written;
        ASSERT_EQ(std::string_view(line, length), referenceLine(row, patterns))
            << row[0] << ' ' << row[1] << ' ' << row[2] << ' ' << row[3] << ' ' << row[4] << ' '
            << row[5] << ' ' << row[6] << ' ' << row[7];
    }
    // Declines (an item too long, a near tie) are the exception.
    EXPECT_GT(written, kRows / 2);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FixedRowTest, ::testing::Values(kWorkFileRow, kOtherRow));

TEST(FixedRowFormat, WritesNothingForWhatItDoesNotTake) {
    constexpr FixedRowFormat format = formatOf(kWorkFileRow);
    const Row ordinary = {3.6f, -0.25f, 12.5f, 1.2f, 1.5f, 75.2f, 3.7f, 0.0012f};
    char line[FixedRowFormat::kLineRoom];
    if (FixedRowFormat::available()) {
        ASSERT_EQ(std::string_view(line, format.write(line, ordinary)),
                  referenceLine(ordinary, kWorkFileRow));
    }
    const float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        std::size_t item;
        float value;
    } cases[] = {
        {0, 0.0f},           // zero (the first row's segment and length)
        {1, -0.0f},          // negative zero
        {2, kInfinity},      // infinite
        {3, std::nanf("")},  // not a number
        {4, 1e-10f},         // below 10^-9
        {5, 1e7f},           // from 10^7 up
        {6, 0x1p-140f},      // subnormal
        {7, 9999999.5f},     // rounds to 10^7
    };
    for (const auto& c : cases) {
        Row row = ordinary;
        row[c.item] = c.value;
        EXPECT_EQ(format.write(line, row), 0u) << "item " << c.item << " = " << c.value;
    }
    // An item of 14 characters or more would reach into the next zone.
    PatternTexts fixedPlaces = kWorkFileRow;
    fixedPlaces[2] = "0.0000000";
    Row longItem = ordinary;
    longItem[2] = -123456.0f;  // "-123456.0000000"
    EXPECT_EQ(formatOf(fixedPlaces).write(line, longItem), 0u);
    longItem[2] = -12345.0f;  // "-12345.0000000", 14
    EXPECT_EQ(formatOf(fixedPlaces).write(line, longItem), 0u);
    if (FixedRowFormat::available()) {
        longItem[2] = -1234.0f;  // "-1234.0000000", 13: fits
        EXPECT_EQ(std::string_view(line, formatOf(fixedPlaces).write(line, longItem)),
                  referenceLine(longItem, fixedPlaces));
    }
    // Patterns outside the form: no point, no '0' before it, eight decimals.
    for (const std::string_view pattern : {"##0", "#.0#", "0.0#######"}) {
        PatternTexts texts = kWorkFileRow;
        texts[3] = pattern;
        EXPECT_EQ(formatOf(texts).write(line, ordinary), 0u) << pattern;
    }
}

}  // namespace
}  // namespace tavrune
