// The row routines and the sixth root against their references: a row
// FixedRowFormat writes must be the eight formatNumber texts in their print
// zones, for any values and any patterns of its form; so must a profile
// work-file row (writeRowLine, made in parts on processors without AVX-512)
// be the writer's zones of its eight formatNumber texts; the single of
// sixthRoot(x)/d, wherever given, the single of pow(x, 1/6)/d.
//
// Input: eight pattern bytes (decimals 1 to 7 and '0' places from the low
// bits), eight values as raw single bits, then a divisor's raw double bits.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "common/fixed_row.h"
#include "common/number_text.h"
#include "common/result_file.h"
#include "common/sixth_root.h"
#include "profile/work_file_row.h"

namespace {

// A pattern of the row routine's form from one byte: one to seven decimals,
// up to all of them fixed, one to four integer places.
std::string patternOf(std::uint8_t byte) {
    const int decimals = 1 + byte % 7;
    const int fixed = (byte / 7) % (decimals + 1);
    const int integerPlaces = 1 + (byte / 56) % 4;
    std::string pattern(static_cast<std::size_t>(integerPlaces - 1), '#');
    pattern += "0.";
    pattern.append(static_cast<std::size_t>(fixed), '0');
    pattern.append(static_cast<std::size_t>(decimals - fixed), '#');
    return pattern;
}

void checkRow(const std::array<std::string, 8>& patterns, const std::array<float, 8>& values) {
    const tavrune::FixedRowFormat format(
        {tavrune::DisplayPattern(patterns[0]), tavrune::DisplayPattern(patterns[1]),
         tavrune::DisplayPattern(patterns[2]), tavrune::DisplayPattern(patterns[3]),
         tavrune::DisplayPattern(patterns[4]), tavrune::DisplayPattern(patterns[5]),
         tavrune::DisplayPattern(patterns[6]), tavrune::DisplayPattern(patterns[7])});
    char line[tavrune::FixedRowFormat::kLineRoom];
    const std::size_t length = format.write(line, values);
    if (length == 0) return;
    std::string expected;
    for (std::size_t k = 0; k < values.size(); ++k) {
        expected += tavrune::formatNumber(values[k], patterns[k]);
        if (k + 1 < values.size()) expected.resize((k + 1) * 14, ' ');
    }
    expected += "\r\n";
    if (std::string_view(line, length) != expected) {
        std::fprintf(stderr, "row \"%.*s\", expected \"%s\"\n", static_cast<int>(length), line,
                     expected.c_str());
        for (std::size_t k = 0; k < values.size(); ++k) {
            std::fprintf(stderr, "  %a by \"%s\"\n", static_cast<double>(values[k]),
                         patterns[k].c_str());
        }
        std::abort();
    }
}

// The work-file line of a profile row whose eight items are `values`.
void checkWorkFileRow(const std::array<float, 8>& values) {
    const tavrune::profile::ProfileRow row{values[0], values[1], values[2], values[3],
                                           values[4], values[5], values[6], values[7]};
    std::ostringstream written;
    std::ostringstream expected;
    {
        tavrune::ResultFileWriter writer(written);
        tavrune::profile::writeRowLine(writer, row);
        writer.close();
    }
    {
        // The texts of kRowPatterns.
        const char* const patterns[] = {"##0.0###", "####0.0##", "#####0.0##", "##0.0##",
                                        "##0.0##",  "###0.0##",  "###0.0##",   "##0.0######"};
        tavrune::ResultFileWriter writer(expected);
        for (std::size_t k = 0; k < values.size(); ++k) {
            writer.text(tavrune::formatNumber(values[k], patterns[k]));
            if (k + 1 < values.size()) writer.nextZone();
        }
        writer.endLine();
        writer.close();
    }
    if (written.str() != expected.str()) {
        std::fprintf(stderr, "work-file row \"%s\", expected \"%s\"\n", written.str().c_str(),
                     expected.str().c_str());
        for (const float value : values) std::fprintf(stderr, "  %a\n", static_cast<double>(value));
        std::abort();
    }
}

void checkSixthRoot(float x, double divisor) {
    const std::optional<float> fast = tavrune::singleOfSixthRootOver(x, divisor);
    if (!fast) return;
    const auto expected = static_cast<float>(std::pow(static_cast<double>(x), 1.0 / 6.0) / divisor);
    if (std::bit_cast<std::uint32_t>(*fast) != std::bit_cast<std::uint32_t>(expected)) {
        std::fprintf(stderr, "sixth root of %a over %a: %a, expected %a\n", static_cast<double>(x),
                     divisor, static_cast<double>(*fast), static_cast<double>(expected));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::array<std::string, 8> patterns;
    for (std::string& pattern : patterns)
        pattern = patternOf(input.ConsumeIntegral<std::uint8_t>());
    std::array<float, 8> values{};
    for (float& value : values)
        value = std::bit_cast<float>(input.ConsumeIntegral<std::uint32_t>());
    checkRow(patterns, values);
    checkWorkFileRow(values);
    const double divisor = std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
    for (const float value : values) {
        checkSixthRoot(value, divisor);
        checkSixthRoot(std::fabs(value), 0.014);
    }
    return 0;
}
