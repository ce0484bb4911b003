// Number text: the numeric-prefix reader, fractions, display patterns and the
// plain decimal text of unformatted result-file numbers.
//
// Everything here works on decimal digit strings, never on the locale: the
// reader collects the digits it accepts and converts them with std::from_chars,
// and the writers start from the scientific form of the exact stored value
// rounded to 7 or 15 significant digits (std::to_chars) and do the rest on
// the digit string.
#include "common/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/calculation_error.h"

namespace tavrune {

namespace {

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text without blanks, tabs and line feeds.
std::string withoutBlanks(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);
    }
    return s;
}

// "&H" / "&O" numbers: a whole number, unsigned; more digits than a double can
// hold fail like any other overflow.
double readRadix(std::string_view digits, int radix) {
    double value = 0.0;
    for (char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0 || d >= radix) break;
        value = checked(value * radix + d);
    }
    return value;
}

// Exponents beyond this are overflow or underflow whatever the digits; keeping
// the sum below it avoids integer overflow on absurdly long exponents.
constexpr long kExponentLimit = 100000;

}  // namespace

double readNumber(std::string_view text) {
    const std::string s = withoutBlanks(text);
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return readRadix(std::string_view(s).substr(2), 16);
        if (s[1] == 'O' || s[1] == 'o') return readRadix(std::string_view(s).substr(2), 8);
    }

    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Significant digits (leading zeros dropped) and the power of ten of the
    // last one kept.
    std::string digits;
    long pointShift = 0;  // digits after the point, as a negative power
    bool anyDigit = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (isDecimalDigit(c)) {
            anyDigit = true;
            if (!(digits.empty() && c == '0')) digits.push_back(c);
            if (point) --pointShift;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return 0.0;

    long exponent = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            expNegative = s[j] == '-';
            ++j;
        }
        if (j < s.size() && isDecimalDigit(s[j])) {
            for (; j < s.size() && isDecimalDigit(s[j]); ++j) {
                if (exponent < kExponentLimit) exponent = exponent * 10 + (s[j] - '0');
            }
            if (expNegative) exponent = -exponent;
        }
    }
    if (digits.empty()) return 0.0;  // zero is written without a sign

    // Leading zeros were dropped, so the magnitude is below 10^(decimalPower+1).
    const long lastDigitPower = exponent + pointShift;
    const long decimalPower = lastDigitPower + static_cast<long>(digits.size()) - 1;
    if (decimalPower > 400) fail();                          // beyond the double range
    if (decimalPower < -400) return 0.0;  // below the smallest subnormal

    const std::string literal = digits + "e" + std::to_string(lastDigitPower);
    double value = 0.0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (decimalPower > 0) fail();
        return 0.0;  // underflow
    } else if (result.ec != std::errc{}) {
        fail();
    }
    if (!std::isfinite(value)) fail();
    return negative ? -value : value;
}

float readFraction(std::string_view text) {
    const float whole = toSingle(readNumber(text));
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return whole;

    const double head = readNumber(text.substr(0, slash));
    double tail = 0.0;
    try {
        tail = readNumber(text.substr(slash + 1));
    } catch (const CalculationError&) {
        return whole;  // a tail beyond the double range: no usable quotient
    }
    if (tail == 0.0) return whole;
    const double quotient = head / tail;
    if (!std::isfinite(quotient) || std::fabs(quotient) > static_cast<double>(FLT_MAX)) return whole;
    const float result = static_cast<float>(quotient);
    if (!std::isfinite(result)) return whole;  // rounds up past the largest float
    return result;
}

namespace {

// A finite value as decimal digits: `digits` (no leading zero unless the value
// is zero) times 10^(pointPosition - digits.size()), i.e. the point stands
// after the first `pointPosition` digits (which may be negative or beyond the
// digits).
struct Decimal {
    std::string digits;
    int pointPosition = 0;
};

Decimal decimalOf(double magnitude, int significantDigits) {
    // Scientific form of the exact value rounded to the nearest, "d.ddddde-xx",
    // independent of the C locale.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                                      significantDigits - 1);
    const std::string_view s(buffer, static_cast<std::size_t>(result.ptr - buffer));
    Decimal d;
    const auto e = s.find('e');
    for (std::size_t k = 0; k < e; ++k) {
        if (isDecimalDigit(s[k])) d.digits.push_back(s[k]);
    }
    int exponent = 0;
    std::string_view exponentText = s.substr(e + 1);
    if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    d.pointPosition = exponent + 1;
    return d;
}

struct Pattern {
    bool point = false;
    bool zeroBeforePoint = false;
    int minDecimals = 0;
    int maxDecimals = 0;
};

Pattern parsePattern(std::string_view pattern) {
    Pattern p;
    for (char c : pattern) {
        if (c == '.') {
            p.point = true;
        } else if (c == '0' || c == '#') {
            if (p.point) {
                ++p.maxDecimals;
                if (c == '0') ++p.minDecimals;
            } else if (c == '0') {
                p.zeroBeforePoint = true;
            }
        }
    }
    return p;
}

// Adds one unit in the last place of a digit string; may lengthen it.
void incrementDigits(std::string& digits) {
    for (auto k = digits.size(); k-- > 0;) {
        if (digits[k] == '9') {
            digits[k] = '0';
        } else {
            ++digits[k];
            return;
        }
    }
    digits.insert(digits.begin(), '1');
}

std::string nonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

std::string formatDecimal(bool negative, const Decimal& d, std::string_view patternText) {
    const Pattern pattern = parsePattern(patternText);
    const int n = static_cast<int>(d.digits.size());
    std::string integerPart;
    std::string fraction;
    if (d.pointPosition <= 0) {
        fraction = std::string(static_cast<std::size_t>(-d.pointPosition), '0') + d.digits;
    } else if (d.pointPosition >= n) {
        integerPart = d.digits + std::string(static_cast<std::size_t>(d.pointPosition - n), '0');
    } else {
        integerPart = d.digits.substr(0, static_cast<std::size_t>(d.pointPosition));
        fraction = d.digits.substr(static_cast<std::size_t>(d.pointPosition));
    }

    // Round half away from zero to the pattern's maximum of decimals.
    const auto maxDecimals = static_cast<std::size_t>(pattern.maxDecimals);
    if (fraction.size() > maxDecimals) {
        const bool up = fraction[maxDecimals] >= '5';
        fraction.resize(maxDecimals);
        if (up) {
            std::string all = integerPart + fraction;
            incrementDigits(all);
            integerPart = all.substr(0, all.size() - fraction.size());
            fraction = all.substr(all.size() - fraction.size());
        }
    }
    // Trailing zeros down to the minimum, and up to it where digits are missing.
    const auto minDecimals = static_cast<std::size_t>(pattern.minDecimals);
    while (fraction.size() > minDecimals && fraction.back() == '0') fraction.pop_back();
    if (fraction.size() < minDecimals) fraction.append(minDecimals - fraction.size(), '0');

    const auto firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? std::string() : integerPart.substr(firstNonZero);
    if (integerPart.empty() && pattern.zeroBeforePoint) integerPart.push_back('0');

    std::string text = negative ? "-" : "";
    text += integerPart;
    if (pattern.point) {
        text += '.';
        text += fraction;
    }
    return text;
}

std::string formatWithDigits(double value, int significantDigits, std::string_view pattern) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    Decimal d;
    if (value == 0.0) {
        d.digits = "0";
        d.pointPosition = 1;
    } else {
        d = decimalOf(std::fabs(value), significantDigits);
    }
    return formatDecimal(value < 0, d, pattern);
}

// Plain decimal text: the significant digits without trailing zeros, in
// positional form for decimal exponents from -5 up to below the digit count,
// otherwise as mantissa "E" sign and at least two exponent digits ("1E-06",
// "1.234568E+07"). No leading zero before the point.
std::string plainWithDigits(double value, int significantDigits) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    if (value == 0.0) return "0";
    Decimal d = decimalOf(std::fabs(value), significantDigits);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    const int n = static_cast<int>(d.digits.size());
    const int exponent = d.pointPosition - 1;
    std::string text = value < 0 ? "-" : "";
    if (exponent >= -5 && exponent < significantDigits) {
        if (d.pointPosition <= 0) {
            text += '.';
            text.append(static_cast<std::size_t>(-d.pointPosition), '0');
            text += d.digits;
        } else if (d.pointPosition >= n) {
            text += d.digits;
            text.append(static_cast<std::size_t>(d.pointPosition - n), '0');
        } else {
            text += d.digits.substr(0, static_cast<std::size_t>(d.pointPosition));
            text += '.';
            text += d.digits.substr(static_cast<std::size_t>(d.pointPosition));
        }
        return text;
    }
    text += d.digits[0];
    if (n > 1) {
        text += '.';
        text += d.digits.substr(1);
    }
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    return text + exponentText;
}

}  // namespace

bool isDisplayPattern(std::string_view pattern) {
    int points = 0;
    for (char c : pattern) {
        if (c == '.') {
            ++points;
        } else if (c != '#' && c != '0') {
            return false;
        }
    }
    return points <= 1;
}

std::string formatNumber(float value, std::string_view pattern) {
    return formatWithDigits(static_cast<double>(value), 7, pattern);
}

std::string formatNumber(double value, std::string_view pattern) {
    return formatWithDigits(value, 15, pattern);
}

std::string plainNumberText(float value) { return plainWithDigits(static_cast<double>(value), 7); }

std::string plainNumberText(double value) { return plainWithDigits(value, 15); }

}  // namespace tavrune
