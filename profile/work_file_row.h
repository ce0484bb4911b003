// The work-file line of a profile row: its eight values, each by its display
// pattern, in 14-column print zones, ended by CR LF.
//
// The line is made in parts while the engine computes the next section
// (computeProfileTable calls prepare<k>(row) between the section's steps, see
// PreparesRows) and written when the row is handed on. Each part places one
// item by the fixed routine (writeFixedTo); a value it does not take, or a
// writer not at the start of a line, sends the whole row to the general path
// (appendFixed and the writer's zones), which writes the same bytes.
#pragma once

#include <cstddef>
#include <cstring>

#include "common/fixed_format.h"
#include "common/fixed_row.h"
#include "common/number_text.h"
#include "common/result_file.h"
#include "profile/profile_engine.h"

namespace tavrune::profile {

// The display patterns of a work-file row, in the order of its items.
inline constexpr DisplayPattern kRowPatterns[] = {
    DisplayPattern("##0.0###"), DisplayPattern("####0.0##"),   DisplayPattern("#####0.0##"),
    DisplayPattern("##0.0##"),  DisplayPattern("##0.0##"),     DisplayPattern("###0.0##"),
    DisplayPattern("###0.0##"), DisplayPattern("##0.0######"),
};
static_assert(std::size(kRowPatterns) == kRowParts);

// Item k of a row: h, Δs, s, R, v, C, E, J.
template <int k>
constexpr float rowItem(const ProfileRow& row) {
    const float items[] = {row.h, row.ds, row.s, row.R, row.v, row.C, row.E, row.J};
    return items[k];
}

// The row line made in parts, one item each (the path of processors without
// AVX-512).
class WorkFileRowLine {
  public:
    explicit WorkFileRowLine(ResultFileWriter& writer) : writer_(writer) {}
    // The line's end points into the object's own buffer.
    WorkFileRowLine(const WorkFileRowLine&) = delete;
    WorkFileRowLine& operator=(const WorkFileRowLine&) = delete;

    // Item k at the start of its zone, followed by blanks up to the next
    // zone (written over the scratch bytes the routine leaves past the text,
    // fewer than 16; the next item overwrites those past its own start), so
    // every item of the line starts at column 1 + 14k. The line turns to
    // the general path where the fixed routine declines the value or the
    // item would reach into the next zone.
    template <int k>
    void prepare(const ProfileRow& row) {
        constexpr DisplayPattern kPattern = kRowPatterns[k];
        // The longest text the fixed routine writes: a sign, eight digits
        // (10^7 rounded up), the point and the decimals. Shorter than a zone,
        // it needs no test.
        constexpr int kLongest = 1 + 8 + (kPattern.point ? 1 : 0) + kPattern.maxDecimals;
        char* const start = line_ + k * kZone;
        if constexpr (k == 0) declined_ = false;
        char* end = writeFixedTo<kPattern>(start, rowItem<k>(row));
        if (end == nullptr) [[unlikely]] {
            declined_ = true;
            end = start;  // (the blanks below go over this zone: the line is not used)
        }
        if constexpr (kLongest >= kZone) {
            if (end - start >= kZone) [[unlikely]] {
                declined_ = true;
            }
        }
        std::memset(end, ' ', 16);
        if constexpr (k == kRowParts - 1) end_ = end;
    }

    // Writes the row's line; every part has been prepared for this row.
    void operator()(const ProfileRow& row);

  private:
    static constexpr int kZone = ResultFileWriter::kZoneWidth;

    ResultFileWriter& writer_;
    bool declined_ = true;  // an item of this row needs the general path
    char* end_ = nullptr;   // the end of the last item
    // The eight zones, CR LF and the scratch bytes past the last item.
    char line_[kRowParts * kZone + 32];
};

// The row line made whole where the processor can (FixedRowFormat,
// common/fixed_row.h, with AVX-512), so it takes no parts; a row that routine
// declines goes one item at a time.
class WholeRowLine {
  public:
    explicit WholeRowLine(ResultFileWriter& writer) : writer_(writer), items_(writer) {}

    void operator()(const ProfileRow& row);

  private:
    ResultFileWriter& writer_;
    WorkFileRowLine items_;
};

// Calls run(line) with the row line this processor takes: WholeRowLine
// where FixedRowFormat writes rows, else WorkFileRowLine.
template <typename Run>
decltype(auto) withRowLine(ResultFileWriter& writer, Run&& run) {
    if (FixedRowFormat::available()) {
        WholeRowLine line(writer);
        return run(line);
    }
    WorkFileRowLine line(writer);
    return run(line);
}

// Prepares every part of the row, where `line` takes parts, and writes it.
template <typename RowLine>
void writeWholeRow(RowLine& line, const ProfileRow& row) {
    prepareWholeRow(line, row);
    line(row);
}

// The work-file line of one row, all parts at once.
void writeRowLine(ResultFileWriter& writer, const ProfileRow& row);

}  // namespace tavrune::profile
