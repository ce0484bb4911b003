// Reading numbers from field texts and writing them by display patterns.
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/calculation_error.h"

namespace tavrune {
namespace {

struct ReadCase {
    const char* text;
    double expected;
};

TEST(ReadNumber, NumericPrefixRule) {
    const ReadCase cases[] = {
        {"", 0},
        {" 2 . 5 ", 2.5},
        {"1 2 3", 123},
        {"\t4.3\n", 4.3},
        {"-.5", -0.5},
        {".5", 0.5},
        {"1e3", 1000},
        {"1.5D-3", 0.0015},
        {"1d2", 100},
        {"1E+2", 100},
        {"1e", 1},
        {"1e+x", 1},
        {"+-1", 0},
        {"5-", 5},
        {"&H1F", 31},
        {"&h1f", 31},
        {"&O17", 15},
        {"&o8", 0},
        {"&", 0},
        {"0x1A", 0},
        {"2.7m", 2.7},
        {"1,5", 1},
        {"1.2.3", 1.2},
        {"3/4", 3},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {",5", 0},
        {"1\r2", 1},          // a carriage return is not skipped
        {"1e-400", 0},        // below the smallest double
        {"0.000e999", 0},
        {"00012.50", 12.5},
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readNumber(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(ReadNumber, OverflowFails) {
    const std::string cases[] = {
        "1e400", "-1e400", "1D99999999999999999999", "2e308", std::string(300, '9') + "e100",
        "&H" + std::string(300, 'F'),
    };
    for (const auto& text : cases) {
        EXPECT_THROW(readNumber(text), CalculationError) << "text \"" << text << "\"";
    }
}

TEST(ReadFraction, NumberOrFraction) {
    const ReadCase cases[] = {
        {"0.002", 0.002},
        {"1/500", 0.002},
        {"1 / 500", 0.002},
        {"3/2000abc", 0.0015},
        {"1/2/4", 0.5},
        {"/500", 0},
        {"1/0", 1},
        {"1/", 1},
        {"1/x", 1},
        {"2e-3", 0.002},
        {"abc", 0},
        {"1e30/1e-30", 1e30},  // quotient beyond single range: the whole-text value
        {"1/1e400", 1},        // tail beyond double range: the whole-text value
        {"1e-30/1e30", 0},     // quotient below single range rounds to zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readFraction(c.text), static_cast<float>(c.expected)) << "text \"" << c.text << "\"";
    }
}

TEST(ReadFraction, WholeTextBeyondRangeFails) {
    for (const char* text : {"1e400", "1e39", "1e39/1e10"}) {
        EXPECT_THROW(readFraction(text), CalculationError) << "text \"" << text << "\"";
    }
}

struct FormatCase {
    double value;
    bool single;
    const char* pattern;
    const char* expected;
};

std::string format(const FormatCase& c) {
    return c.single ? formatNumber(static_cast<float>(c.value), c.pattern) : formatNumber(c.value, c.pattern);
}

TEST(FormatNumber, DisplayPatternRule) {
    const FormatCase cases[] = {
        {0.511, true, "##0.0###", "0.511"},
        {2, true, "#0.0###", "2.0"},
        {0.002, true, "#0.0#####", "0.002"},
        {1234.5678, true, "##0.0", "1234.6"},
        {9.99999, true, "#0.000", "10.000"},
        {-1.23456, true, "#0.000", "-1.235"},
        {0.0004, true, "#0.000#", "0.0004"},
        {0.00004, true, "#0.000#", "0.000"},
        {1.0005, true, "0.000", "1.001"},
        {2.675, false, "##0.0#", "2.68"},
        {2.0000005, true, "##0.0######", "2.0"},
        {2.0000005, false, "##0.0######", "2.0000005"},
        {1234567.8, true, "######0.00", "1234568.00"},
        {123456789, true, "##0.0", "123456800.0"},
        {0.05, true, "###.0", ".1"},
        {-0.5, true, "###.0", "-.5"},
        {0, true, "###.0", ".0"},
        {1, true, "0.##", "1."},
        {0.004, true, "0.##", "0."},
        {2.5, true, "###", "3"},
        {-0.4, true, "###", "-"},
        {-0.0001, true, "0.000", "-0.000"},
        {0, true, "###", ""},
        {0, true, "####", ""},
        {0, false, "###", ""},
        // Beyond the examples: carries, halves, zero signs, large and tiny values.
        {999.96, true, "##0.0", "1000.0"},
        {0.5, true, "###", "1"},
        {-2.5, true, "###", "-3"},
        {-0.0, true, "0.000", "0.000"},
        {1e-30, true, "0.000", "0.000"},
        {1e20, true, "##0.0", "100000000000000000000.0"},
        {0.1, false, "0.0####", "0.1"},
        {2.675, true, "##0.0#", "2.68"},
        {1.005, false, "0.00", "1.01"},
        {12345.678901234567, false, "0.0######", "12345.6789012"},
        {12345.678901234567, false, "0.0##########", "12345.6789012346"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format(c), c.expected)
            << "value " << c.value << (c.single ? " single" : " double") << " pattern " << c.pattern;
    }
}

struct PatternCase {
    const char* pattern;
    const char* sixteenth;  // 0.0625
    const char* minusTwo;   // -2
};

TEST(FormatNumber, EveryPatternInUse) {
    const PatternCase cases[] = {
        {"#0.000#", "0.0625", "-2.000"},    {"####0.000", "0.063", "-2.000"},
        {"#0.0#####", "0.0625", "-2.0"},    {"0.0#####", "0.0625", "-2.0"},
        {"#0.0##", "0.063", "-2.0"},        {"##0.0###", "0.0625", "-2.0"},
        {"####0.0###", "0.0625", "-2.0"},   {"##0.0##", "0.063", "-2.0"},
        {"0.0####", "0.0625", "-2.0"},      {"#0.0###", "0.0625", "-2.0"},
        {"###0.0###", "0.0625", "-2.0"},    {"0.0###", "0.0625", "-2.0"},
        {"0.000", "0.063", "-2.000"},       {"##0.0#", "0.06", "-2.0"},
        {"#####0.0##", "0.063", "-2.0"},    {"####0.0##", "0.063", "-2.0"},
        {"######0.00", "0.06", "-2.00"},    {"##0.000", "0.063", "-2.000"},
        {"###0.0##", "0.063", "-2.0"},      {"##0.0######", "0.0625", "-2.0"},
        {"#0.000", "0.063", "-2.000"},      {"####0.0####", "0.0625", "-2.0"},
        {"##0.0", "0.1", "-2.0"},           {"0.0##", "0.063", "-2.0"},
        {"0.##", "0.06", "-2."},            {"###.0", ".1", "-2.0"},
        {"###", "", "-2"},                  {"####", "", "-2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(0.0625f, c.pattern), c.sixteenth) << "pattern " << c.pattern << " value 0.0625";
        EXPECT_EQ(formatNumber(-2.0f, c.pattern), c.minusTwo) << "pattern " << c.pattern << " value -2";
        EXPECT_TRUE(isDisplayPattern(c.pattern)) << "pattern " << c.pattern;
    }
    EXPECT_FALSE(isDisplayPattern("0.0.0"));
    EXPECT_FALSE(isDisplayPattern("#,##0"));
}

TEST(PlainNumberText, DecimalTextWithoutLeadingZero) {
    const FormatCase cases[] = {
        {12.5, true, "", "12.5"},
        {0.5, true, "", ".5"},
        {-0.25, true, "", "-.25"},
        {-10000, true, "", "-10000"},
        {0, true, "", "0"},
        {-0.0, false, "", "0"},
        {0.1, true, "", ".1"},
        {1234567, true, "", "1234567"},
        {1e7, true, "", "1E+07"},
        {123456789, true, "", "1.234568E+08"},
        {1e-5, true, "", ".00001"},
        {1e-6, true, "", "1E-06"},
        {0.1, false, "", ".1"},
        {1.0 / 3.0, false, "", ".333333333333333"},
        {123456789012345, false, "", "123456789012345"},
        {1e15, false, "", "1E+15"},
        {9999.999999999999, false, "", "10000"},
        {2.0000005, true, "", "2"},
    };
    for (const auto& c : cases) {
        const std::string text =
            c.single ? plainNumberText(static_cast<float>(c.value)) : plainNumberText(c.value);
        EXPECT_EQ(text, c.expected) << "value " << c.value << (c.single ? " single" : " double");
    }
}

}  // namespace
}  // namespace tavrune
