// x^(1/6) for a positive single, without pow, and the single of x^(1/6)/d
// that std::pow would give. The Chézy coefficient of Manning's formula,
// C = R^(1/6)/n, is computed at every section of a long profile table, where
// the library pow (a general x^y in double-double arithmetic) is a third of
// the engine's time.
//
// The root: x = 2^e·m with m in [1, 2) and e = 6k + r (r from 0 to 5), so
//   x^(1/6) = 2^k · 2^(r/6) · m^(1/6).
// m^(1/6) comes from a table of 128 points: with c a short approximation of
// 1/m at the middle of m's interval (21 significant bits, so m·c is exact in
// double and u = m·c − 1 is exact, |u| < 2^-8 + 2^-20),
//   m^(1/6) = c^(-1/6) · (1 + u)^(1/6),
// and (1 + u)^(1/6) is its binomial series to u^4. The series alternates with
// falling terms, so the first one left out bounds the error:
// (935·23/(31104·30))·|u|^5 < 0.024·2^-40 < 2^-45. The tables, built at
// compile time in extended precision and rounded once, and the few roundings
// of the evaluation add less than 2^-50: the root is within 2^-44 of exact.
//
// The single: with that root, q = root/d in double lies within 2^-43 of the
// quotient of pow's result (pow is within an ulp, 2^-52, of exact). Rounding
// to single is monotone, so where q·(1 − 2^-36) and q·(1 + 2^-36) round to
// the same single, pow's quotient rounds to it as well. Elsewhere (about one
// value in 2^11, where q lies near a boundary between two singles) the caller
// takes pow.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tavrune {

namespace sixth_root_detail {

// y^(1/6) in extended precision by Newton's method on z^6 = y, for y in
// [1/2, 64]: from z = 1 the steps shrink quadratically once within a third of
// the root, long before the fixed 40 steps are spent.
constexpr long double extendedSixthRoot(long double y) {
    long double z = 1.0L;
    for (int step = 0; step < 40; ++step) {
        const long double z5 = z * z * z * z * z;
        z -= (z5 * z - y) / (6.0L * z5);
    }
    return z;
}

inline constexpr int kIntervalBits = 7;
inline constexpr int kIntervals = 1 << kIntervalBits;

struct Interval {
    double reciprocal;  // c ≈ 1/m at the middle of the interval, 21 significant bits
    double rootFactor;  // c^(-1/6)
};

inline constexpr auto kIntervalTable = [] {
    std::array<Interval, kIntervals> table{};
    for (int j = 0; j < kIntervals; ++j) {
        const double middle = 1.0 + (j + 0.5) / kIntervals;
        // 1/middle in [1/2, 1): 2^21 of it, rounded to a whole number, has 21 bits.
        const double scaled = 2097152.0 / middle;
        const double reciprocal =
            static_cast<double>(static_cast<std::int64_t>(scaled + 0.5)) / 2097152.0;
        table[static_cast<std::size_t>(j)] = {
            reciprocal, static_cast<double>(1.0L / extendedSixthRoot(reciprocal))};
    }
    return table;
}();

// 2^(r/6) for r from 0 to 5.
inline constexpr auto kPowerFactors = [] {
    std::array<double, 6> factors{};
    for (int r = 0; r < 6; ++r) {
        factors[static_cast<std::size_t>(r)] =
            static_cast<double>(extendedSixthRoot(static_cast<long double>(1 << r)));
    }
    return factors;
}();

}  // namespace sixth_root_detail

// x^(1/6) within 2^-44 of the exact root, for a positive normal single x.
inline double sixthRoot(float x) {
    using namespace sixth_root_detail;
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const int e = static_cast<int>(bits >> 23) - 127;  // −126 to 127
    const int k = (e + 132) / 6 - 22;                  // floor(e / 6)
    const int r = e - 6 * k;
    const double m = std::bit_cast<float>((bits & 0x7FFFFFu) | 0x3F800000u);
    const Interval& interval = kIntervalTable[(bits >> (23 - kIntervalBits)) & (kIntervals - 1)];
    const double u = m * interval.reciprocal - 1.0;
    const double series =
        1.0 + u * (1.0 / 6.0 + u * (-5.0 / 72.0 + u * (55.0 / 1296.0 + u * (-935.0 / 31104.0))));
    // 2^k by its exponent bits: k is within ±22, far inside the double range.
    const double twoToK = std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
    return series * interval.rootFactor * (kPowerFactors[static_cast<std::size_t>(r)] * twoToK);
}

// The single of std::pow(x, 1.0/6.0) / divisor, or nullopt where this routine
// cannot be sure of it (x not a positive normal single, divisor not positive
// and finite, a quotient beyond the singles, or one near a boundary between
// two singles): the caller then computes it with pow.
inline std::optional<float> singleOfSixthRootOver(float x, double divisor) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    if (bits - 0x00800000u >= 0x7F000000u - 0x00800000u || !(divisor > 0.0) ||
        !std::isfinite(divisor)) {
        return std::nullopt;
    }
    const double quotient = sixthRoot(x) / divisor;
    constexpr double kMargin = 0x1p-36;
    const auto low = static_cast<float>(quotient * (1.0 - kMargin));
    const auto high = static_cast<float>(quotient * (1.0 + kMargin));
    if (low != high || !std::isnormal(high)) return std::nullopt;
    return high;
}

}  // namespace tavrune
