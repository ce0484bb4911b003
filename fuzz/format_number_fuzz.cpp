// formatNumber against the display-pattern rule written out on strings, for
// floats and doubles and any pattern; appendFormattedNumber must append the
// same text, and plainNumberText must read back as its 7 or 15 digits.
//
// Input: a mode byte (bit 0: float or double; bit 1: the value from decimal
// text, so that ties are easy to reach, or from raw bits), the value, then the
// pattern (at most 64 bytes).
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/number_text.h"
#include "tests/support/display_pattern_rule.h"

namespace {

using tavrune::rule::referenceFormat;

[[noreturn]] void report(const char* what, double value, const std::string& pattern,
                         const std::string& got, const std::string& expected) {
    std::fprintf(stderr, "%s: value %.17g (%a) pattern \"%s\": \"%s\", expected \"%s\"\n", what,
                 value, value, pattern.c_str(), got.c_str(), expected.c_str());
    std::abort();
}

template <typename Real>
void check(Real value, const std::string& pattern) {
    constexpr int significant = sizeof(Real) == 4 ? 7 : 15;
    const std::string text = tavrune::formatNumber(value, pattern);

    int points = 0;
    std::string counted;
    for (char c : pattern) {
        if (c == '.') ++points;
        if (c == '#' || c == '0' || c == '.') counted += c;
    }
    if (points <= 1) {
        const std::string expected =
            referenceFormat(static_cast<double>(value), significant, counted);
        if (text != expected)
            report("formatNumber", static_cast<double>(value), pattern, text, expected);
    }

    std::string line = "x";
    tavrune::appendFormattedNumber(line, value, pattern);
    if (line != "x" + text)
        report("appendFormattedNumber", static_cast<double>(value), pattern, line, "x" + text);

    if (std::isfinite(value)) {
        const std::string plain = tavrune::plainNumberText(value);
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.*e", significant - 1, static_cast<double>(value));
        const double expected = std::strtod(digits, nullptr);
        // Near the largest double the rounded digits lie beyond the range and
        // cannot be read back; only finite ones are compared.
        if (std::isfinite(expected) && tavrune::readNumber(plain) != expected) {
            report("plainNumberText read back", static_cast<double>(value), "", plain, digits);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto mode = input.ConsumeIntegral<std::uint8_t>();
    const bool single = (mode & 1) != 0;
    double value = 0.0;
    if ((mode & 2) != 0) {
        const std::string decimal = input.ConsumeRandomLengthString(40);
        value = std::strtod(decimal.c_str(), nullptr);
    } else if (single) {
        value = static_cast<double>(std::bit_cast<float>(input.ConsumeIntegral<std::uint32_t>()));
    } else {
        value = std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
    }
    const std::string pattern =
        input.ConsumeBytesAsString(std::min<std::size_t>(64, input.remaining_bytes()));
    if (single) {
        check(static_cast<float>(value), pattern);
    } else {
        check(value, pattern);
    }
    return 0;
}
