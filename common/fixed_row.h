// A table row of eight numbers, each by its own display pattern, in one pass
// over all eight at once: the row lines of the long work files (the profile
// table writes one for every depth step, up to millions).
//
// The line is that of ResultFileWriter with text(item).nextZone() for the
// first seven items and text(item).endLine() for the last: item k starts at
// column 1 + 14k, the blanks up to the next zone follow it, CR LF ends the
// line. Each item is formatNumber(value, pattern) byte for byte: the same two
// roundings as writeFixedTo (common/fixed_format.h), done for the eight
// values side by side in the vector registers of processors that have
// AVX-512 (the arithmetic in double precision, where every step is exact, see
// fixed_row.cpp). Elsewhere, and for a row the routine does not take, write()
// returns 0 and the caller formats the items one by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/fixed_format.h"
#include "common/number_text.h"

namespace tavrune {

class FixedRowFormat {
  public:
    static constexpr std::size_t kItems = 8;
    static constexpr int kZoneWidth = 14;
    // Room write() needs at `line`: the eight zones and the scratch bytes
    // past the last item.
    static constexpr std::size_t kLineRoom = kItems * kZoneWidth + 32;

    // Patterns of the form "#…0.0…#…": a point, a '0' before it, 1 to 7
    // decimals. A row format with any other pattern writes no row.
    constexpr explicit FixedRowFormat(const std::array<DisplayPattern, kItems>& patterns) {
        for (std::size_t k = 0; k < kItems; ++k) {
            const DisplayPattern& p = patterns[k];
            if (!p.point || !p.zeroBeforePoint || p.maxDecimals < 1 || p.maxDecimals > 7) {
                supported_ = false;
            }
            decimals_[k] = p.maxDecimals;
            minDecimals_[k] = p.minDecimals;
            // (A pattern beyond 7 decimals writes no row: its unit is not used.)
            const auto unit = static_cast<std::int64_t>(
                fixed_format_detail::kWholePowersOfTen[static_cast<std::size_t>(
                    p.maxDecimals < 8 ? p.maxDecimals : 8)]);
            unit_[k] = unit;
            reciprocal_[k] = 1.0 / static_cast<double>(unit);
            toEightPlaces_[k] = 100000000 / unit;
        }
    }

    // Writes the row line at `line` (kLineRoom bytes) and returns its length,
    // CR LF included; or returns 0, the bytes at `line` being scratch, where
    // the processor lacks AVX-512 or a value is outside the routine's range:
    // zero, magnitudes below 10^-9 or from 10^7 up, a value whose seven digits
    // lie near a tie (see writeFixedTo), an item of 14 characters or more.
    std::size_t write(char* line, const std::array<float, kItems>& values) const {
        if (!supported_ || !available()) return 0;
        return writeLanes(line, values[0], values[1], values[2], values[3], values[4], values[5],
                          values[6], values[7]);
    }

    // Whether write() can take rows on this processor.
    static bool available() {
        static const bool kAvailable = detectLanes();
        return kAvailable;
    }

  private:
    friend struct FixedRowLanes;
    static bool detectLanes();
    // The values by value: in registers, not memory (see fixed_row.cpp).
    std::size_t writeLanes(char* line, float v0, float v1, float v2, float v3, float v4, float v5,
                           float v6, float v7) const;
    bool supported_ = true;
    alignas(64) std::array<std::int64_t, kItems> decimals_{};
    alignas(64) std::array<std::int64_t, kItems> minDecimals_{};
    alignas(64) std::array<std::int64_t, kItems> unit_{};  // 10^decimals
    alignas(64) std::array<double, kItems> reciprocal_{};
    alignas(64) std::array<std::int64_t, kItems> toEightPlaces_{};  // 10^(8 − decimals)
};

}  // namespace tavrune
