// formatNumber for a float by a display pattern fixed at compile time, for the
// rows of long tables (work files, list lines): the same text as
// formatNumber(value, pattern), written straight into a character buffer.
//
// The two roundings of formatNumber are kept as they are:
//   1. the float's exact value to seven significant digits (an exact half to
//      the even digit): with x the decimal exponent, one double multiplication
//      by the exact 10^(6−x)·2^32 gives the seven digits and 32 bits of their
//      fraction, within 9 units of that last bit of the exact product; unless
//      the fraction lies within 16 units of a half, rounding it gives the digits
//      of the exact value. Such values (every exact tie among them) are left to
//      the general routine;
//   2. the seven digits to the pattern's decimals, half away from zero: an
//      integer division by a power of ten, done as a multiplication by its
//      reciprocal (or a multiplication by a power of ten where the decimals go
//      beyond the seven digits).
// The decimal exponent x comes from the float's binary exponent: one table
// per number of decimals, indexed by the biased exponent, holds the power of
// ten of step 1 and the reciprocal of step 2 for the lower of the two decimal
// exponents a binary one can have; a value of the higher one (a few of each
// binary range) takes the general path.
// The digits are then written three at a time from a table of "000" to "999"
// that also holds how many of the three are left when trailing zeros are
// dropped, so the trimming is a look-up and a selection, not a loop; an
// integer part below 1000 comes from a table of its digits without leading
// zeros and their count.
//
// writeFixedTo returns nullptr, having written nothing the caller must keep,
// where the value is outside this routine's range (magnitudes from 10^7 up,
// subnormal, infinite or NaN values, near ties of step 1); the caller then
// formats it by appendFixed or formatNumber.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/number_text.h"

namespace tavrune {

namespace fixed_format_detail {

// "00", "01", ..., "99": the two digits of every number below 100.
inline constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int k = 0; k < 100; ++k) {
        pairs[static_cast<std::size_t>(2 * k)] = static_cast<char>('0' + k / 10);
        pairs[static_cast<std::size_t>(2 * k + 1)] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}();

inline void writePair(char* out, std::uint32_t n) {
    std::memcpy(out, kDigitPairs.data() + 2 * n, 2);
}

// 10^0 to 10^19, the powers that fit in 64 bits.
inline constexpr auto kWholePowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    powers[0] = 1;
    for (std::size_t j = 1; j < powers.size(); ++j) powers[j] = powers[j - 1] * 10;
    return powers;
}();

// The decimal exponents x the routine takes, and 10^(6−x)·2^32 for each: a
// power of ten up to 10^22 times a power of two, exact in double precision.
inline constexpr int kLowestExponent = -16;
inline constexpr int kHighestExponent = 6;
inline constexpr auto kScaledPowersOfTen = [] {
    std::array<double, kHighestExponent - kLowestExponent + 1> powers{};
    double power = 0x1p32;
    for (std::size_t j = 0; j < powers.size(); ++j, power *= 10.0) powers[j] = power;
    return powers;
}();

// floor(n / 10^s) = (n · multiplier) >> shift for every n below 2^24 and s
// from 1 to 7, with multiplier = ceil(2^shift / 10^s), shift = 24 + ℓ and
// 2^ℓ ≥ 10^s: n · multiplier / 2^shift exceeds n / 10^s by less than
// n / 2^shift < 2^-ℓ ≤ 1 / 10^s, too little to reach the next whole quotient.
// The products stay below 2^50.
struct Reciprocal {
    std::uint64_t multiplier;
    int shift;
};

inline constexpr int kReciprocalBits = 24;

inline constexpr auto kReciprocals = [] {
    std::array<Reciprocal, 8> reciprocals{};
    reciprocals[0] = {1, 0};
    std::uint64_t divisor = 1;
    for (std::size_t s = 1; s < reciprocals.size(); ++s) {
        divisor *= 10;
        int bits = 0;  // ceil(log2 divisor)
        while ((std::uint64_t{1} << bits) < divisor) ++bits;
        const int shift = kReciprocalBits + bits;
        reciprocals[s] = {((std::uint64_t{1} << shift) + divisor - 1) / divisor, shift};
    }
    return reciprocals;
}();

// Step 2 for a pattern of `Decimals` decimals, one entry per decimal exponent
// x: the units of the last decimal place are
//   ((digits + half) · multiplier) >> shift
// with digits·10^(x−6) the value rounded to seven digits: a rounded division
// by 10^s where s = 6 − x − Decimals is 1 to 7, a multiplication by 10^−s
// where it is 0 or less, and 0 (multiplier 0) where the first dropped digit
// is left of the seven: the value rounds to zero. digits + half stays below
// 1.5·10^7 < 2^24, as the reciprocals need.
struct UnitStep {
    std::uint64_t multiplier;
    std::uint32_t half;
    std::uint32_t shift;
};

template <int Decimals>
inline constexpr auto kUnitSteps = [] {
    std::array<UnitStep, kHighestExponent - kLowestExponent + 1> steps{};
    for (int x = kLowestExponent; x <= kHighestExponent; ++x) {
        const int s = 6 - x - Decimals;
        UnitStep& step = steps[static_cast<std::size_t>(x - kLowestExponent)];
        if (s <= 0) {
            step = {kWholePowersOfTen[static_cast<std::size_t>(-s)], 0, 0};
        } else if (s <= 7) {
            const Reciprocal r = kReciprocals[static_cast<std::size_t>(s)];
            step = {r.multiplier,
                    static_cast<std::uint32_t>(kWholePowersOfTen[static_cast<std::size_t>(s)] / 2),
                    static_cast<std::uint32_t>(r.shift)};
        } else {
            step = {0, 0, 0};
        }
    }
    return steps;
}();

// `Count` digits of n (below 10^Count), leading zeros included.
template <int Count>
inline void writeDigits(char* out, std::uint32_t n) {
    if constexpr (Count == 1) {
        *out = static_cast<char>('0' + n);
    } else if constexpr (Count >= 2) {
        writeDigits<Count - 2>(out, n / 100);
        writePair(out + Count - 2, n % 100);
    }
}

// The decimal digits of n without leading zeros (one digit for 0).
inline char* writeWhole(char* out, std::uint32_t n) {
    if (n < 10) {
        *out = static_cast<char>('0' + n);
        return out + 1;
    }
    if (n < 100) {
        writePair(out, n);
        return out + 2;
    }
    if (n < 1000) {
        writeDigits<3>(out, n);
        return out + 3;
    }
    if (n < 10000) {
        writeDigits<4>(out, n);
        return out + 4;
    }
    char text[10];
    char* const end = text + sizeof text;
    char* first = end;
    while (n >= 100) {
        first -= 2;
        writePair(first, n % 100);
        n /= 100;
    }
    if (n >= 10) {
        first -= 2;
        writePair(first, n);
    } else {
        *--first = static_cast<char>('0' + n);
    }
    const auto length = static_cast<std::size_t>(end - first);
    std::memcpy(out, first, length);
    return out + length;
}

// Step 1 and 2 by the binary exponent, for a pattern of `Decimals` decimals
// (at most 9). A normal float of biased exponent e lies in [2^(e−127),
// 2^(e−126)), whose decimal exponent is x = floor(log10 2^(e−127)) or x + 1;
// entry e (1 to kTopBiasedExponent) holds, for each of the two, 10^(6−x)·2^32
// and the step-2 entry of x. The product by the lower one reaches 10^7·2^32
// exactly where the value is 10^(x+1) or more: that test picks the upper one,
// as in writeFixedGeneral. Decimal exponents below kLowestExponent round to 0
// at any decimals the routine takes: their entries are all 0, which gives 0
// units; the upper one of the top entry (x + 1 = 7) keeps the scale of 6, so
// its product stays at 10^7·2^32 or more and the value is declined.
struct ExponentStep {
    double scale;
    std::uint64_t multiplier;
    std::uint32_t half;
    std::uint32_t shift;
};

struct ExponentSteps {
    ExponentStep lower, upper;
};

// floor(log10 2^(e−127)) for the biased exponent e (see writeFixedGeneral).
constexpr int lowerDecimalExponent(int biasedExponent) {
    return ((biasedExponent - 127) * 78913) >> 18;
}

inline constexpr int kTopBiasedExponent = [] {
    int e = 1;
    while (lowerDecimalExponent(e + 1) <= kHighestExponent) ++e;
    return e;
}();

template <int Decimals>
constexpr ExponentStep exponentStep(int x) {
    if (x < kLowestExponent) return {0.0, 0, 0, 0};
    if (x > kHighestExponent) x = kHighestExponent;
    const UnitStep unit = kUnitSteps<Decimals>[static_cast<std::size_t>(x - kLowestExponent)];
    return {kScaledPowersOfTen[static_cast<std::size_t>(kHighestExponent - x)], unit.multiplier,
            unit.half, unit.shift};
}

template <int Decimals>
inline constexpr auto kExponentSteps = [] {
    std::array<ExponentSteps, kTopBiasedExponent + 1> steps{};
    for (int e = 1; e <= kTopBiasedExponent; ++e) {
        const int x = lowerDecimalExponent(e);
        const bool zero = x < kLowestExponent;  // both round to 0, as in writeFixedGeneral
        steps[static_cast<std::size_t>(e)] = {exponentStep<Decimals>(x),
                                              exponentStep<Decimals>(zero ? x : x + 1)};
    }
    return steps;
}();

inline constexpr std::uint64_t kSevenDigitLimit = std::uint64_t{10000000} << 32;

// "000" to "999", each with the number of its digits left when trailing zeros
// are dropped (0 for "000") in the fourth byte.
inline constexpr auto kDigitGroups = [] {
    std::array<std::array<char, 4>, 1000> groups{};
    for (int k = 0; k < 1000; ++k) {
        auto& group = groups[static_cast<std::size_t>(k)];
        group[0] = static_cast<char>('0' + k / 100);
        group[1] = static_cast<char>('0' + k / 10 % 10);
        group[2] = static_cast<char>('0' + k % 10);
        group[3] = static_cast<char>(k == 0 ? 0 : k % 100 == 0 ? 1 : k % 10 == 0 ? 2 : 3);
    }
    return groups;
}();

// 0 to 999 without leading zeros ("0" for 0), the digit count in the fourth byte.
inline constexpr auto kWholeBelowThousand = [] {
    std::array<std::array<char, 4>, 1000> wholes{};
    for (int k = 0; k < 1000; ++k) {
        auto& whole = wholes[static_cast<std::size_t>(k)];
        const int count = k < 10 ? 1 : k < 100 ? 2 : 3;
        for (int j = count - 1, n = k; j >= 0; --j, n /= 10) {
            whole[static_cast<std::size_t>(j)] = static_cast<char>('0' + n % 10);
        }
        whole[3] = static_cast<char>(count);
    }
    return wholes;
}();

// Writes the `Decimals` digits of f (below 10^Decimals, leading zeros
// included) at `out`, three at a time (up to three bytes more are written
// past them), and returns how many are left when trailing zeros are dropped.
template <int Decimals>
inline int writeDecimals(char* out, std::uint32_t f) {
    static_assert(Decimals >= 1 && Decimals <= 9);
    if constexpr (Decimals <= 3) {
        // f·10^(3−Decimals) ends in 3 − Decimals zeros: the count stays within Decimals.
        const auto& group =
            kDigitGroups[f * static_cast<std::uint32_t>(kWholePowersOfTen[3 - Decimals])];
        std::memcpy(out, group.data(), 4);
        return group[3];
    } else {
        constexpr auto kRest = static_cast<std::uint32_t>(kWholePowersOfTen[Decimals - 3]);
        const std::uint32_t high = f / kRest;
        const auto& group = kDigitGroups[high];
        std::memcpy(out, group.data(), 4);
        const int rest = writeDecimals<Decimals - 3>(out + 3, f - high * kRest);
        return rest != 0 ? 3 + rest : group[3];
    }
}

// "." and "000" to "999", as kDigitGroups, with the length kept in the fifth
// byte: the point and the digits left when trailing zeros are dropped, but
// never fewer than `MinDecimals` (at most 3) digits.
template <int MinDecimals>
inline constexpr auto kPointGroups = [] {
    static_assert(MinDecimals >= 0 && MinDecimals <= 3);
    std::array<std::array<char, 8>, 1000> groups{};
    for (std::size_t k = 0; k < groups.size(); ++k) {
        auto& group = groups[k];
        group[0] = '.';
        for (std::size_t j = 0; j < 3; ++j) group[j + 1] = kDigitGroups[k][j];
        const int kept = kDigitGroups[k][3];
        group[4] = static_cast<char>(1 + (kept > MinDecimals ? kept : MinDecimals));
    }
    return groups;
}();

// Writes "." and the `Decimals` digits of f (below 10^Decimals, leading zeros
// included) at `out`, the first three with the point from one table entry
// (up to three bytes more are written past them), and returns the length
// kept: the point and the digits left when trailing zeros are dropped down
// to `MinDecimals`.
template <int Decimals, int MinDecimals>
inline std::ptrdiff_t writePointAndDecimals(char* out, std::uint32_t f) {
    static_assert(Decimals >= 1 && Decimals <= 9 && MinDecimals <= Decimals);
    constexpr int kTableMinimum = MinDecimals < 3 ? MinDecimals : 3;
    if constexpr (Decimals <= 3) {
        // f·10^(3−Decimals) ends in 3 − Decimals zeros: the length stays within Decimals.
        const auto& group = kPointGroups<kTableMinimum>[f * static_cast<std::uint32_t>(
                                                                kWholePowersOfTen[3 - Decimals])];
        std::memcpy(out, group.data(), 4);
        return group[4];
    } else {
        constexpr auto kRest = static_cast<std::uint32_t>(kWholePowersOfTen[Decimals - 3]);
        const std::uint32_t high = f / kRest;
        const auto& group = kPointGroups<kTableMinimum>[high];
        std::memcpy(out, group.data(), 4);
        const int rest = writeDecimals<Decimals - 3>(out + 4, f - high * kRest);
        const std::ptrdiff_t length = rest != 0 ? 4 + rest : group[4];
        if constexpr (MinDecimals > 3) return length > 1 + MinDecimals ? length : 1 + MinDecimals;
        return length;
    }
}

// formatNumber's text of a value whose magnitude is `units` units of the
// pattern's last decimal place (below 10^7 + 1 whole units), `negative` its sign.
template <DisplayPattern Pattern>
[[gnu::always_inline]] inline char* writeUnits(char* out, std::uint64_t units, bool negative) {
    constexpr int kDecimals = Pattern.maxDecimals;
    *out = '-';
    out += negative ? 1 : 0;
    constexpr std::uint64_t kUnit = kWholePowersOfTen[static_cast<std::size_t>(kDecimals)];
    const std::uint64_t integer = units / kUnit;
    if (integer < 1000) [[likely]] {
        const auto& whole = kWholeBelowThousand[integer];
        std::memcpy(out, whole.data(), 4);
        std::ptrdiff_t length = whole[3];
        if constexpr (!Pattern.zeroBeforePoint) length = integer != 0 ? length : 0;
        out += length;
    } else {
        out = writeWhole(out, static_cast<std::uint32_t>(integer));
    }
    if constexpr (Pattern.point && kDecimals >= 1 && kDecimals <= 9) {
        out += writePointAndDecimals<kDecimals, Pattern.minDecimals>(
            out, static_cast<std::uint32_t>(units - integer * kUnit));
    } else if constexpr (Pattern.point) {
        *out++ = '.';
        if constexpr (kDecimals > 9) {
            const std::uint64_t fraction = units - integer * kUnit;
            writeDigits<kDecimals - 8>(out, static_cast<std::uint32_t>(fraction / 100000000u));
            writeDigits<8>(out + kDecimals - 8, static_cast<std::uint32_t>(fraction % 100000000u));
            int kept = kDecimals;  // trailing zeros dropped down to the minimum
            while (kept > Pattern.minDecimals && out[kept - 1] == '0') --kept;
            out += kept;
        }
    }
    return out;
}

// The whole routine for any value: step 1 with the estimated decimal
// exponent corrected upwards where needed, the near ties and the values
// outside the range declined.
template <DisplayPattern Pattern>
[[gnu::noinline]] char* writeFixedGeneral(char* out, float value) {
    constexpr int kDecimals = Pattern.maxDecimals;
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
    // The value in units of the last decimal place.
    std::uint64_t units = 0;
    if (biasedExponent - 1u < 254u) [[likely]] {  // a normal number
        const double magnitude = std::bit_cast<float>(bits & 0x7FFFFFFFu);
        // floor(log10 2^e) for a magnitude in [2^e, 2^(e+1)), exact for every
        // float exponent (78913 / 2^18 is just below log10 2): the decimal
        // exponent x, or one below it. With it the digits are at least 10^6.
        int x = lowerDecimalExponent(static_cast<int>(biasedExponent));
        if (static_cast<unsigned>(x - kLowestExponent) <=
            static_cast<unsigned>(kHighestExponent - kLowestExponent)) [[likely]] {
            // The seven digits in the high half, their fraction in the low 32 bits.
            // (Below 2^57: the signed conversion, a single instruction.)
            auto scaled = static_cast<std::uint64_t>(static_cast<std::int64_t>(
                magnitude * kScaledPowersOfTen[static_cast<std::size_t>(kHighestExponent - x)]));
            if ((scaled >> 32) >= 10000000u) [[unlikely]] {  // the decimal exponent is one higher
                if (++x > kHighestExponent) return nullptr;
                scaled = static_cast<std::uint64_t>(
                    magnitude * kScaledPowersOfTen[static_cast<std::size_t>(kHighestExponent - x)]);
            }
            // Near a half the product's error could decide: the exact path does.
            if (static_cast<std::uint32_t>(static_cast<std::uint32_t>(scaled) - 0x80000000u +
                                           16u) <= 32u) [[unlikely]] {
                return nullptr;
            }
            // Seven digits (10^7 for 9999999.5 and above: the same value).
            const auto digits = static_cast<std::uint32_t>((scaled + 0x80000000u) >> 32);
            const UnitStep step =
                kUnitSteps<kDecimals>[static_cast<std::size_t>(x - kLowestExponent)];
            units = ((digits + step.half) * step.multiplier) >> step.shift;
        } else if (x > kHighestExponent) {
            return nullptr;
        }  // below 10^-16 the value rounds to 0 at any decimals the routine takes
    } else if ((bits << 1) != 0) [[unlikely]] {
        return nullptr;  // subnormal, infinite or NaN
    }
    return writeUnits<Pattern>(out, units, value < 0.0f);
}

}  // namespace fixed_format_detail

// Writes formatNumber(value, Pattern) at `out` and returns the end of the
// text, or nullptr where the value is outside the routine's range (see
// above). At most 28 characters are written; those past the end returned are
// scratch.
template <DisplayPattern Pattern>
[[gnu::always_inline]] inline char* writeFixedTo(char* out, float value) {
    using namespace fixed_format_detail;
    constexpr int kDecimals = Pattern.maxDecimals;
    static_assert(kDecimals <= 12, "the units of the last decimal stay below 10^19");
    if constexpr (kDecimals <= 9) {
        // The common case straight from the exponent's table: a normal value
        // below 10^7, not near a tie of step 1.
        const auto bits = std::bit_cast<std::uint32_t>(value);
        const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
        if (biasedExponent - 1u < static_cast<std::uint32_t>(kTopBiasedExponent)) [[likely]] {
            const ExponentSteps& steps = kExponentSteps<kDecimals>[biasedExponent];
            const double magnitude = std::bit_cast<float>(bits & 0x7FFFFFFFu);
            // The product by the lower one, or by the upper one where that
            // has eight digits. (Below 10^8·2^32 < 2^57: the signed
            // conversion, a single instruction.)
            std::uint64_t scaled = static_cast<std::uint64_t>(
                static_cast<std::int64_t>(magnitude * steps.lower.scale));
            const ExponentStep* step = &steps.lower;
            if (scaled >= kSevenDigitLimit) {
                scaled = static_cast<std::uint64_t>(
                    static_cast<std::int64_t>(magnitude * steps.upper.scale));
                step = &steps.upper;
                // From 10^7 up: out of range.
                if (scaled >= kSevenDigitLimit) return writeFixedGeneral<Pattern>(out, value);
            }
            // Near a half of step 1 the product's error could decide: the
            // general path.
            const bool nearHalf = static_cast<std::uint32_t>(static_cast<std::uint32_t>(scaled) -
                                                             0x80000000u + 16u) <= 32u;
            if (!nearHalf) [[likely]] {
                const auto digits = (scaled + 0x80000000u) >> 32;
                const std::uint64_t units =
                    ((digits + step->half) * step->multiplier) >> step->shift;
                // A normal value: negative exactly where its sign bit is set.
                return writeUnits<Pattern>(out, units, (bits >> 31) != 0);
            }
        }
    }
    return writeFixedGeneral<Pattern>(out, value);
}

}  // namespace tavrune
