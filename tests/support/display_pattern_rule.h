// The display-pattern rule written out plainly on strings, slow but easy to
// check against formatNumber's comment and independent of its code; the tests
// and the format_number fuzzer compare the program's formatting with it.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tavrune::rule {

// `value` as `pattern` shows it: the digits of "%.*e" (the exact value
// rounded to the nearest at `significantDigits`, 7 for a float and 15 for a
// double) placed around the point, rounded half away from zero to the
// pattern's most decimals, trailing zeros dropped to its fewest, the integer
// zero shown only for a '0' before the point. Characters other than '#', '0'
// and '.' do not count.
inline std::string referenceFormat(double value, int significantDigits,
                                   const std::string& pattern) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    bool point = false, zeroBeforePoint = false;
    std::size_t minDecimals = 0, maxDecimals = 0;
    for (char c : pattern) {
        if (c == '.') point = true;
        if (c == '0' && !point) zeroBeforePoint = true;
        if ((c == '0' || c == '#') && point) ++maxDecimals;
        if (c == '0' && point) ++minDecimals;
    }

    char scientific[64];
    std::snprintf(scientific, sizeof scientific, "%.*e", significantDigits - 1, std::fabs(value));
    std::string digits;
    const char* e = std::strchr(scientific, 'e');
    for (const char* p = scientific; p != e; ++p) {
        if (*p >= '0' && *p <= '9') digits += *p;
    }
    const int pointPosition = value == 0 ? 1 : std::atoi(e + 1) + 1;

    std::string integer, fraction;
    if (pointPosition <= 0) {
        fraction = std::string(static_cast<std::size_t>(-pointPosition), '0') + digits;
    } else if (pointPosition >= static_cast<int>(digits.size())) {
        integer =
            digits + std::string(static_cast<std::size_t>(pointPosition) - digits.size(), '0');
    } else {
        integer = digits.substr(0, static_cast<std::size_t>(pointPosition));
        fraction = digits.substr(static_cast<std::size_t>(pointPosition));
    }
    if (fraction.size() > maxDecimals) {
        const bool up = fraction[maxDecimals] >= '5';
        fraction.resize(maxDecimals);
        if (up) {
            std::string all = "0" + integer + fraction;
            std::size_t k = all.size();
            while (all[k - 1] == '9') all[--k] = '0';
            ++all[k - 1];
            integer = all.substr(0, all.size() - maxDecimals);
            fraction = all.substr(all.size() - maxDecimals);
        }
    }
    while (fraction.size() > minDecimals && fraction.back() == '0') fraction.pop_back();
    while (fraction.size() < minDecimals) fraction += '0';
    while (!integer.empty() && integer.front() == '0') integer.erase(0, 1);
    if (integer.empty() && zeroBeforePoint) integer = "0";

    std::string text = value < 0 ? "-" : "";
    text += integer;
    if (point) text += "." + fraction;
    return text;
}

// Every display pattern the windows, work files and reports use.
inline constexpr std::string_view kPatternsInUse[] = {
    "#0.000#",     "####0.000", "#0.0#####",  "0.0#####",  "#0.0##",   "##0.0###",    "####0.0###",
    "##0.0##",     "0.0####",   "#0.0###",    "###0.0###", "0.0###",   "0.000",       "##0.0#",
    "#####0.0##",  "####0.0##", "######0.00", "##0.000",   "###0.0##", "##0.0######", "#0.000",
    "####0.0####", "##0.0",     "0.0##",      "0.##",      "###.0",    "###",         "####",
};

// Patterns beyond those in use (no decimals, a point alone, more decimals than
// any value has digits), where the rule must hold as well.
inline constexpr std::string_view kPatternsBeyondUse[] = {
    "0",         "0.0", "0.00",          "0.00000",
    "0.0######", "0.",  "0.0##########", "0.000000000000000000000000000000000000000000000#",
};

}  // namespace tavrune::rule
