// FixedRowFormat::write: the eight items of a row side by side, one in each
// 64-bit lane of an AVX-512 register.
//
// For each value v (a normal float) with decimal places D:
//  1. Seven significant digits, as writeFixedTo: x = floor(log10 2^e) from
//     the binary exponent, the product |v|·10^(6−x)·2^32 (exact powers), one
//     higher x where it reaches 10^7·2^32; the digits are the product rounded
//     at 2^32, declined within 16 units of that last bit from a half.
//  2. To D decimals, half away from zero: with s = 6 − x − D the units of the
//     last place are floor((digits + 10^s/2) / 10^s) for s ≥ 1 and
//     digits·10^−s for s ≤ 0. In double precision the sum and the product are
//     exact (whole numbers below 2^53), and so is the floor of the quotient:
//     a whole number t over 10^s that is not whole is at least 1/10^s from
//     the next whole number, more than the quotient's rounding error.
//  3. The integer part floor(units / 10^D) and the decimals, exact the same
//     way; each as eight decimal digits by multiplications (four and four,
//     two and two, one and one).
//  4. The text: the sign, the integer digits without leading zeros (at least
//     one), the point, the decimals without trailing zeros (at least the
//     pattern's minimum): a byte shuffle within each item's 16 bytes, its
//     indices from the digit counts, then blanks. Item k goes to column
//     1 + 14k; the next item's store overwrites the two blanks past a zone.
#include "common/fixed_row.h"

#include <cstdlib>

#include "common/fixed_format.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAVRUNE_FIXED_ROW_AVX512 1
#include <immintrin.h>
#endif

// GCC 12 takes the undefined first value inside the AVX-512 set and mask
// intrinsics (_mm512_undefined_*) for a use of an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace tavrune {

#if TAVRUNE_FIXED_ROW_AVX512

namespace {

// Step 2 for s = 6 − x − D from −8 to 23 (entry s + 8): the units of the
// last decimal place are ((digits + half)·multiplier) >> shift, a rounded
// division by 10^s (the reciprocals of writeFixedTo) for s from 1 to 7, a
// multiplication by 10^−s for s of 0 or less, and 0 (multiplier 0) where the
// first dropped digit lies left of the seven. Packed: the multiplier (below
// 2^27) in bits 0–26, the shift in 27–32, the half in 33 up.
alignas(64) constexpr auto kUnitSteps = [] {
    using namespace fixed_format_detail;
    std::array<std::uint64_t, 32> steps{};
    for (int s = -8; s <= 23; ++s) {
        std::uint64_t multiplier = 0, shift = 0, half = 0;
        if (s <= 0) {
            multiplier = kWholePowersOfTen[static_cast<std::size_t>(-s)];
        } else if (s <= 7) {
            multiplier = kReciprocals[static_cast<std::size_t>(s)].multiplier;
            shift = static_cast<std::uint64_t>(kReciprocals[static_cast<std::size_t>(s)].shift);
            half = kWholePowersOfTen[static_cast<std::size_t>(s)] / 2;
        }
        steps[static_cast<std::size_t>(s + 8)] = multiplier | shift << 27 | half << 33;
    }
    return steps;
}();

// Within each 128-bit lane: the eight integer digits stay, the decimals move
// one place up (the last one drops out), and the point goes between.
alignas(64) constexpr auto kPointSpread = [] {
    std::array<signed char, 64> spread{};
    for (int lane = 0; lane < 4; ++lane) {
        for (int j = 0; j < 16; ++j) {
            spread[static_cast<std::size_t>(16 * lane + j)] =
                static_cast<signed char>(j < 8    ? j
                                         : j == 8 ? -128
                                                  : j - 1);
        }
    }
    return spread;
}();
alignas(64) constexpr auto kPoint = [] {
    std::array<char, 64> point{};
    for (int lane = 0; lane < 4; ++lane) point[static_cast<std::size_t>(16 * lane + 8)] = '.';
    return point;
}();

// Byte positions 0 to 15 in each of the four 128-bit lanes.
alignas(64) constexpr unsigned char kPositions[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 0,  1,  2,  3, 4,  5,
    6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11,
    12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15};

#define TAVRUNE_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd")))

// Eight decimal digits (values 0 to 9, the first in the lowest byte) of each
// lane's n, n below 10^8.
TAVRUNE_AVX512_TARGET inline __m512i eightDigits(__m512i n) {
    // Each level splits a number x into q = floor(x / 10^k) by a multiplication
    // and a shift, and puts q below the remainder in one step:
    //   q + (x − 10^k·q)·2^w = x·2^w + q·(1 − 10^k·2^w)   (mod the lane)
    // n = 10^4·hi + lo: hi = floor(n·109951163 / 2^40) for n below 10^8.
    const __m512i hi = _mm512_srli_epi64(_mm512_mul_epu32(n, _mm512_set1_epi64(109951163)), 40);
    const __m512i fours = _mm512_add_epi64(
        _mm512_slli_epi64(n, 32), _mm512_mullo_epi64(hi, _mm512_set1_epi64(1 - (10000LL << 32))));
    // w = 100·a + b in each 32-bit half: a = floor(w·5243 / 2^19) for w below 10^4.
    const __m512i a = _mm512_srli_epi32(_mm512_mullo_epi32(fours, _mm512_set1_epi32(5243)), 19);
    const __m512i twos = _mm512_add_epi32(
        _mm512_slli_epi32(fours, 16), _mm512_mullo_epi32(a, _mm512_set1_epi32(1 - 100 * 65536)));
    // z = 10·c + d in each 16-bit quarter: c = floor(z·103 / 2^10) for z below 100.
    const __m512i c = _mm512_srli_epi16(_mm512_mullo_epi16(twos, _mm512_set1_epi16(103)), 10);
    return _mm512_add_epi16(_mm512_slli_epi16(twos, 8),
                            _mm512_mullo_epi16(c, _mm512_set1_epi16(1 - 10 * 256)));
}

// The text of the four items in `digits` (each lane: the eight integer digits
// in bytes 0–7, the first seven of eight decimal places in 8–15, ASCII) by
// the counts in `counts` (each lane, every 64-bit half: byte 0 how far the
// text starts into the digits, 8 − whole digits − sign, byte 1 the sign, 0
// or 1, byte 2 the length of the text).
TAVRUNE_AVX512_TARGET inline __m512i itemTexts(__m512i digits, __m512i counts) {
    // The point between the integer digits and the decimals.
    const __m512i withPoint =
        _mm512_or_si512(_mm512_shuffle_epi8(digits, _mm512_load_si512(kPointSpread.data())),
                        _mm512_load_si512(kPoint.data()));
    const __m512i position = _mm512_load_si512(kPositions);
    const __m512i start = _mm512_shuffle_epi8(counts, _mm512_set1_epi8(0));
    const __m512i sign = _mm512_shuffle_epi8(counts, _mm512_set1_epi8(1));
    const __m512i length = _mm512_shuffle_epi8(counts, _mm512_set1_epi8(2));
    __m512i text = _mm512_shuffle_epi8(withPoint, _mm512_add_epi8(position, start));
    text =
        _mm512_mask_mov_epi8(text, _mm512_cmplt_epu8_mask(position, sign), _mm512_set1_epi8('-'));
    return _mm512_mask_mov_epi8(text, _mm512_cmpge_epu8_mask(position, length),
                                _mm512_set1_epi8(' '));
}

// Items 2·Lane and 2·Lane + 1 (lane `Lane` of `even` and of `odd`), each
// 16 bytes at the start of its zone.
template <int Lane>
TAVRUNE_AVX512_TARGET inline void storeItems(char* line, __m512i even, __m512i odd) {
    constexpr int kZone = FixedRowFormat::kZoneWidth;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 2 * Lane * kZone),
                     _mm512_extracti32x4_epi32(even, Lane));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + (2 * Lane + 1) * kZone),
                     _mm512_extracti32x4_epi32(odd, Lane));
}

}  // namespace

struct FixedRowLanes {
    // The values come in registers: a caller that has just stored them one
    // by one and a single wide load over those stores would wait for all of
    // them to reach the cache.
    TAVRUNE_AVX512_TARGET static std::size_t write(const FixedRowFormat& format, char* line,
                                                   float v0, float v1, float v2, float v3, float v4,
                                                   float v5, float v6, float v7) {
        const __m128 v01 = _mm_unpacklo_ps(_mm_set_ss(v0), _mm_set_ss(v1));
        const __m128 v23 = _mm_unpacklo_ps(_mm_set_ss(v2), _mm_set_ss(v3));
        const __m128 v45 = _mm_unpacklo_ps(_mm_set_ss(v4), _mm_set_ss(v5));
        const __m128 v67 = _mm_unpacklo_ps(_mm_set_ss(v6), _mm_set_ss(v7));
        const __m256 v = _mm256_set_m128(_mm_movelh_ps(v45, v67), _mm_movelh_ps(v01, v23));
        const __m256i bits = _mm256_castps_si256(v);
        const __m256i biased =
            _mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xFF));
        // floor(log10 2^(e−127)): the decimal exponent or one below it. Zero,
        // subnormal, infinite and NaN values fall outside −9 to 6 as well.
        const __m256i lowerExponent =
            _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(biased, _mm256_set1_epi32(127)),
                                                 _mm256_set1_epi32(78913)),
                              18);
        // The lanes the routine does not take, gathered for one test before
        // the row is written (what is computed for them meanwhile is unused).
        __mmask8 declined =
            _mm256_cmp_epu32_mask(_mm256_add_epi32(lowerExponent, _mm256_set1_epi32(9)),
                                  _mm256_set1_epi32(15), _MM_CMPINT_NLE);

        // Step 1: 6 − x indexes the scaled powers.
        // 10^j·2^32 for j from 0 to 15: the powers of writeFixedTo.
        const double* const powers = fixed_format_detail::kScaledPowersOfTen.data();
        const __m512d scaled0 = _mm512_loadu_pd(powers);
        const __m512d scaled1 = _mm512_loadu_pd(powers + 8);
        const __m512d magnitude = _mm512_cvtps_pd(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), v));
        const __m512i lowerIndex =
            _mm512_cvtepi32_epi64(_mm256_sub_epi32(_mm256_set1_epi32(6), lowerExponent));
        // Both products at once, the upper one taken where the lower one has
        // eight digits.
        const __m512i upperIndex = _mm512_sub_epi64(lowerIndex, _mm512_set1_epi64(1));
        const __m512d lowerProduct =
            _mm512_mul_pd(magnitude, _mm512_permutex2var_pd(scaled0, lowerIndex, scaled1));
        const __m512d upperProduct =
            _mm512_mul_pd(magnitude, _mm512_permutex2var_pd(scaled0, upperIndex, scaled1));
        const __m512d sevenDigitLimit = _mm512_set1_pd(0x1p32 * 1e7);
        const __mmask8 higher = _mm512_cmp_pd_mask(lowerProduct, sevenDigitLimit, _CMP_GE_OQ);
        // One higher from 6 is 10^7 or more: out of range.
        declined |= higher & _mm512_cmpeq_epi64_mask(lowerIndex, _mm512_setzero_si512());
        const __m512i index = _mm512_mask_blend_epi64(higher, lowerIndex, upperIndex);  // 6 − x
        const __m512d product = _mm512_mask_blend_pd(higher, lowerProduct, upperProduct);
        declined |= _mm512_cmp_pd_mask(product, sevenDigitLimit, _CMP_NLT_UQ);
        const __m512i scaled = _mm512_cvttpd_epu64(product);
        const __m512i fromHalf =
            _mm512_and_si512(_mm512_add_epi64(scaled, _mm512_set1_epi64(16 - 0x80000000LL)),
                             _mm512_set1_epi64(0xFFFFFFFFLL));
        declined |= _mm512_cmp_epu64_mask(fromHalf, _mm512_set1_epi64(32), _MM_CMPINT_LE);
        const __m512i digits =
            _mm512_srli_epi64(_mm512_add_epi64(scaled, _mm512_set1_epi64(0x80000000LL)), 32);

        // Step 2: s = 6 − x − D, from −8 to 14; its entry of kUnitSteps.
        const __m512i decimals = _mm512_load_si512(format.decimals_.data());
        const __m512i stepIndex =
            _mm512_add_epi64(_mm512_sub_epi64(index, decimals), _mm512_set1_epi64(8));
        const __m512i step = _mm512_mask_blend_epi64(
            _mm512_test_epi64_mask(stepIndex, _mm512_set1_epi64(16)),
            _mm512_permutex2var_epi64(_mm512_load_si512(kUnitSteps.data()), stepIndex,
                                      _mm512_load_si512(kUnitSteps.data() + 8)),
            _mm512_permutex2var_epi64(_mm512_load_si512(kUnitSteps.data() + 16), stepIndex,
                                      _mm512_load_si512(kUnitSteps.data() + 24)));
        const __m512i multiplier = _mm512_and_si512(step, _mm512_set1_epi64((1LL << 27) - 1));
        const __m512i shift = _mm512_and_si512(_mm512_srli_epi64(step, 27), _mm512_set1_epi64(63));
        const __m512i half = _mm512_srli_epi64(step, 33);
        const __m512i units =
            _mm512_srlv_epi64(_mm512_mul_epu32(_mm512_add_epi64(digits, half), multiplier), shift);

        // Step 3: the integer part I = floor(u / 10^D) of the units u as the
        // truncated (u + 1/2)·fl(10^−D): (u + 1/2) / 10^D lies at least
        // 1/(2·10^D) ≥ 5·10^-8 from a whole number, and the product (below
        // 10^7 + 2, two roundings) within 3·10^-9 of it.
        const __m512i unit = _mm512_load_si512(format.unit_.data());
        const __m512i integer = _mm512_cvttpd_epu64(
            _mm512_mul_pd(_mm512_add_pd(_mm512_cvtepu64_pd(units), _mm512_set1_pd(0.5)),
                          _mm512_load_pd(format.reciprocal_.data())));
        const __m512i fraction = _mm512_sub_epi64(units, _mm512_mul_epu32(integer, unit));
        // The decimals as eight places (10^(8−D) times), trailing zeros included.
        const __m512i integerDigits = eightDigits(integer);
        const __m512i decimalDigits = eightDigits(
            _mm512_mul_epu32(fraction, _mm512_load_si512(format.toEightPlaces_.data())));

        // Step 4: the counts. Leading zeros of the integer digits from the
        // lowest set bit (a bit in the last digit's byte keeps one digit);
        // trailing zeros of the decimals from the highest.
        const __m512i marked = _mm512_or_si512(integerDigits, _mm512_set1_epi64(1LL << 56));
        const __m512i lowestBit =
            _mm512_and_si512(marked, _mm512_sub_epi64(_mm512_setzero_si512(), marked));
        const __m512i leadingZeros = _mm512_srli_epi64(
            _mm512_sub_epi64(_mm512_set1_epi64(63), _mm512_lzcnt_epi64(lowestBit)), 3);
        const __m512i kept = _mm512_max_epi64(
            _mm512_sub_epi64(_mm512_set1_epi64(8),
                             _mm512_srli_epi64(_mm512_lzcnt_epi64(decimalDigits), 3)),
            _mm512_load_si512(format.minDecimals_.data()));
        const __m512i sign = _mm512_cvtepu32_epi64(_mm256_srli_epi32(bits, 31));
        // sign + (8 − leading zeros) + 1 + kept
        const __m512i length = _mm512_add_epi64(_mm512_sub_epi64(sign, leadingZeros),
                                                _mm512_add_epi64(kept, _mm512_set1_epi64(9)));
        declined |= _mm512_cmp_epi64_mask(length, _mm512_set1_epi64(FixedRowFormat::kZoneWidth),
                                          _MM_CMPINT_NLT);
        if (declined != 0) return 0;
        // The text starts at leading zeros − sign: one before the first digit
        // for a negative value (a byte the sign replaces; −1 for 8 digits).
        const __m512i start =
            _mm512_and_si512(_mm512_sub_epi64(leadingZeros, sign), _mm512_set1_epi64(0xFF));
        const __m512i counts = _mm512_or_si512(
            start, _mm512_or_si512(_mm512_slli_epi64(sign, 8), _mm512_slli_epi64(length, 16)));

        const __m512i ascii = _mm512_set1_epi8('0');
        const __m512i integerText = _mm512_add_epi8(integerDigits, ascii);
        const __m512i decimalText = _mm512_add_epi8(decimalDigits, ascii);
        // Items 0, 2, 4, 6 and 1, 3, 5, 7, one to a 128-bit lane.
        const __m512i even = itemTexts(_mm512_unpacklo_epi64(integerText, decimalText),
                                       _mm512_unpacklo_epi64(counts, counts));
        const __m512i odd = itemTexts(_mm512_unpackhi_epi64(integerText, decimalText),
                                      _mm512_unpackhi_epi64(counts, counts));
        constexpr int kZone = FixedRowFormat::kZoneWidth;
        // In item order: each store overwrites the blanks past the zone before.
        storeItems<0>(line, even, odd);
        storeItems<1>(line, even, odd);
        storeItems<2>(line, even, odd);
        storeItems<3>(line, even, odd);
        const auto lastLength = _mm_extract_epi64(_mm512_extracti64x2_epi64(length, 3), 1);
        char* const end = line + 7 * kZone + lastLength;
        end[0] = '\r';
        end[1] = '\n';
        return static_cast<std::size_t>(end + 2 - line);
    }
};

std::size_t FixedRowFormat::writeLanes(char* line, float v0, float v1, float v2, float v3, float v4,
                                       float v5, float v6, float v7) const {
    return FixedRowLanes::write(*this, line, v0, v1, v2, v3, v4, v5, v6, v7);
}

bool FixedRowFormat::detectLanes() {
    // TAVRUNE_SCALAR_ROWS=1 turns the vector path off (the tests run the
    // one-item-at-a-time path that way too).
    const char* scalar = std::getenv("TAVRUNE_SCALAR_ROWS");
    if (scalar != nullptr && scalar[0] != '\0' && scalar[0] != '0') return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512cd");
}

#else

struct FixedRowLanes {};

bool FixedRowFormat::detectLanes() {
    return false;
}

std::size_t FixedRowFormat::writeLanes(char*, float, float, float, float, float, float, float,
                                       float) const {
    return 0;
}

#endif

}  // namespace tavrune
