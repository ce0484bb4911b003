#include "profile/profile_calculation.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>

#include "common/calculation_error.h"
#include "common/fixed_format.h"
#include "common/fixed_row.h"
#include "common/number_text.h"
#include "common/result_file.h"
#include "profile/work_file_row.h"

namespace tavrune::profile {

namespace {

// The display patterns of the list lines, as text (for formatNumber) and read
// once (for the fast single-precision path).
struct ListPattern {
    std::string_view text;
    DisplayPattern parsed;
};
constexpr ListPattern kListDepth{"##0.000", DisplayPattern("##0.000")};
constexpr ListPattern kListLength{"######0.00", DisplayPattern("######0.00")};

// `width` characters holding formatNumber(value, pattern) at their right;
// fails when it does not fit.
// A single takes the fixed routine specialised for the pattern (appendFixed
// where that declines the value); a double (the closing row's segment) the
// general formatNumber, to 15 significant digits.
template <const ListPattern& Pattern, typename Value>
void appendRightAligned(std::string& line, Value value, std::ptrdiff_t width) {
    const std::size_t start = line.size();
    if constexpr (std::is_same_v<Value, float>) {
        char text[32];
        if (const char* end = writeFixedTo<Pattern.parsed>(text, value)) {
            const std::ptrdiff_t blanks = width - (end - text);
            require(blanks >= 0);
            line.append(static_cast<std::size_t>(blanks), ' ');
            line.append(text, static_cast<std::size_t>(end - text));
            return;
        }
        appendFixed(line, value, Pattern.parsed);
    } else {
        appendFormattedNumber(line, value, Pattern.text);
    }
    const std::ptrdiff_t blanks = width - static_cast<std::ptrdiff_t>(line.size() - start);
    require(blanks >= 0);
    line.insert(start, static_cast<std::size_t>(blanks), ' ');
}

// Whether formatNumber(value, Pattern) fits in `width`: true or false where
// the fixed routine takes the value, unset where it declines it.
template <const ListPattern& Pattern>
std::optional<bool> fitsFixed(float value, std::ptrdiff_t width) {
    char text[32];
    const char* end = writeFixedTo<Pattern.parsed>(text, value);
    if (end == nullptr) return std::nullopt;
    return end - text <= width;
}

}  // namespace

std::optional<float> readBedSlope(std::string_view text) {
    try {
        return readFraction(text);
    } catch (const CalculationError&) {
        return std::nullopt;
    }
}

void readProfileInputs(const ProfileInputs& fields, std::optional<float> bedSlope,
                       ProfileValues& values) {
    values.bedSlope = bedSlope;
    values.sideSlope = readSingle(fields.sideSlope);
    values.roughness = readSingle(fields.roughness);
    values.bottomWidth = readSingle(fields.bottomWidth);
    values.startDepth = readSingle(fields.controlDepth);
    values.flowLength = readSingle(fields.flowLength);
    values.discharge = readSingle(fields.flow);
    values.depthStep = toSingle(readNumber(fields.changeDepth) / 100.0);

    const float Q = *values.discharge, m = *values.sideSlope, n = *values.roughness,
                b = *values.bottomWidth, h = *values.startDepth, L = *values.flowLength,
                dh = *values.depthStep;
    require(Q > 0.0f && m >= 0.0f && n > 0.0f && b > 0.0f && h > 0.0f && L > 0.0f && n < 1.0f &&
                dh > 0.0f,
            "profile data: Q, n, b, h, L and Δh must be above 0, m at least 0, n below 1");
    // A bed-slope text whose number overflows has no value to calculate with.
    require(bedSlope.has_value(), "bed slope text beyond the number range");
}

std::string normalDepthCaption(std::optional<float> h0) {
    if (!h0) return "无正常水深";
    return "正常水深h0＝" + formatNumber(*h0, "##0.0##") + "(m)";
}

std::string criticalDepthCaption(float hk) {
    return "临界水深hk=" + formatNumber(hk, "##0.0##") + "(m)";
}

namespace {

// A list line whose segment is a single (a row) or a double (the closing row);
// formatNumber takes a double to 15 significant digits, a single to 7.
template <typename Segment>
std::string listLineOf(float depth, Segment segment, float length, int lengthWidth) {
    std::string line;
    line.reserve(64);
    // (7 − length) blanks and one more: the depth stands right-aligned in 8.
    line += ' ';
    appendRightAligned<kListDepth>(line, depth, 7);
    appendRightAligned<kListLength>(line, segment, lengthWidth);
    appendRightAligned<kListLength>(line, length, lengthWidth);
    return line;
}

}  // namespace

std::string listLine(float depth, float segment, float length, int lengthWidth) {
    return listLineOf(depth, segment, length, lengthWidth);
}

std::string listLine(float depth, double segment, float length, int lengthWidth) {
    return listLineOf(depth, segment, length, lengthWidth);
}

void checkListLine(float depth, float segment, float length, int lengthWidth) {
    // Numbers well inside their places fit for certain: a depth below 99 in
    // magnitude is at most "-99.000" (7), a length below 10^(width − 5) at
    // most a sign, width − 4 digits, the point and two decimals. Only the
    // rest are formatted to see.
    using fixed_format_detail::kWholePowersOfTen;
    const int digits = lengthWidth - 5;
    if (digits >= 0 && digits < static_cast<int>(kWholePowersOfTen.size())) {
        // Exact: every power of ten up to 10^22 is a double.
        const auto bound = static_cast<double>(kWholePowersOfTen[static_cast<std::size_t>(digits)]);
        if (std::fabs(depth) < 99.0f && std::fabs(static_cast<double>(segment)) < bound &&
            std::fabs(static_cast<double>(length)) < bound) {
            return;
        }
    }
    const std::optional<bool> fits[] = {fitsFixed<kListDepth>(depth, 7),
                                        fitsFixed<kListLength>(segment, lengthWidth),
                                        fitsFixed<kListLength>(length, lengthWidth)};
    for (const std::optional<bool>& fit : fits) {
        // Declined by the fixed routine, or too wide: listLine decides (and fails).
        if (fit != true) {
            listLine(depth, segment, length, lengthWidth);
            return;
        }
    }
}

ResultLabels ProfileLabels::resultLabels(bool succeeded) const {
    ResultLabels shown;
    if (succeeded) {
        shown.push_back({"Lblmessage", true, std::string(kListHeading)});
        shown.push_back({"lblnormaldepth", true, normalDepth.value_or("")});
        shown.push_back({"lblcriticaldepth", true, criticalDepth.value_or("")});
    } else {
        shown.push_back({"Lblmessage", false});
        shown.push_back({"lblnormaldepth", false});
        shown.push_back({"lblcriticaldepth", false});
    }
    if (type) shown.push_back({"lbloutput", true, *type});
    return shown;
}

void ProfileView::addTableRow(const ProfileRow& row) {
    addListLine(listLine(row.h, row.ds, row.s, 17));
    addRow(row);
}

namespace {

// All eight items at once where the processor can (common/fixed_row.h).
constexpr FixedRowFormat kRowFormat(std::to_array(kRowPatterns));
static_assert(FixedRowFormat::kZoneWidth == ResultFileWriter::kZoneWidth);

// A value beyond the fixed routine's range, or a writer not at the start of
// a line: each item by appendFixed and the writer's zones.
void writeGeneral(ResultFileWriter& writer, const ProfileRow& row) {
    // The line buffer is kept between rows, so a row allocates nothing.
    const float items[] = {row.h, row.ds, row.s, row.R, row.v, row.C, row.E, row.J};
    thread_local std::string line;
    line.clear();
    int column = writer.currentColumn();
    for (std::size_t k = 0; k < std::size(items); ++k) {
        const std::size_t start = line.size();
        appendFixed(line, items[k], kRowPatterns[k]);
        column += static_cast<int>(line.size() - start);
        if (k + 1 < std::size(items)) {
            const int blanks = ResultFileWriter::blanksToNextZone(column);
            line.append(static_cast<std::size_t>(blanks), ' ');
            column += blanks;
        }
    }
    writer.text(line).endLine();
}

}  // namespace

void WorkFileRowLine::operator()(const ProfileRow& row) {
    // The same bytes as text(value).nextZone() for the first seven and
    // text(value).endLine() for the last, built as one text and written at
    // once: the numbers are ASCII, one byte a column.
    if (!declined_ && writer_.currentColumn() == 1) {
        end_[0] = '\r';
        end_[1] = '\n';
        writer_.asciiLine(std::string_view(line_, static_cast<std::size_t>(end_ + 2 - line_)));
        return;
    }
    writeGeneral(writer_, row);
}

void WholeRowLine::operator()(const ProfileRow& row) {
    if (writer_.currentColumn() == 1) {
        char line[FixedRowFormat::kLineRoom];
        const std::size_t length =
            kRowFormat.write(line, {row.h, row.ds, row.s, row.R, row.v, row.C, row.E, row.J});
        if (length != 0) {
            writer_.asciiLine(std::string_view(line, length));
            return;
        }
    }
    writeWholeRow(items_, row);
}

void writeRowLine(ResultFileWriter& writer, const ProfileRow& row) {
    withRowLine(writer, [&](auto& line) { writeWholeRow(line, row); });
}

namespace {

// Each row to the display and to the work file, the work-file line made in
// parts while the engine computes the next section where it takes parts.
template <typename RowLine>
struct TableRows {
    ProfileView& display;
    RowLine& line;
    template <int k>
    void prepare(const ProfileRow& row) {
        prepareRowPart<k>(line, row);
    }
    void operator()(const ProfileRow& row) {
        display.addTableRow(row);
        line(row);
    }
};

}  // namespace

void runProfile(ProfileValues& values, ResultFileWriter& file, ProfileView& display) {
    const float Q = *values.discharge, b = *values.bottomWidth, m = *values.sideSlope,
                n = *values.roughness, i = *values.bedSlope, h = *values.startDepth,
                L = *values.flowLength, dh = *values.depthStep;

    file.line("流量Q=", formatNumber(Q, "#####0.0##"), "m^3/s");
    file.line("渠道底宽b=", formatNumber(b, "####0.0##"), "m");
    file.line("起始水深h=", formatNumber(h, "##0.0##"), "m");
    file.line("流程长L=", formatNumber(L, "#####0.0##"), "m");
    file.line("渠道糙率n=", formatNumber(n, "0.0###"));
    file.line("渠道边坡m=", formatNumber(m, "##0.0#"));
    file.line("渠道底坡i＝", formatNumber(i, "0.0#####"));

    display.beginResults();

    std::optional<float> h0;
    if (i > 0.0f) h0 = iterateNormalDepth(Q, b, m, n, i);
    values.normalDepth = h0.value_or(0.0f);
    const std::string normalCaption = normalDepthCaption(h0);
    display.labels.normalDepth = normalCaption;
    display.showNormalDepth(normalCaption);
    file.line(normalCaption);

    const float hk = iterateCriticalDepth(Q, b, m);
    values.criticalDepth = hk;
    const ProfileClass profile = classifyProfile(i, h, *values.normalDepth, hk);
    values.profile = profile;
    const std::string_view type = profileTypeLabel(profile.type);
    const std::string criticalCaption = criticalDepthCaption(hk);
    display.labels.criticalDepth = criticalCaption;
    display.labels.type = std::string(type);
    display.showProfileType(type, criticalCaption);

    file.line(criticalCaption);
    file.line(type);
    file.endLine();

    file.column(1).text("水深(m)").column(13).text("流段长(m)").column(23).text("流程长(m)");
    file.column(35).text("水力半径(m)").column(45).text("流速(m/s)").column(57).text("谢才系数");
    file.column(67).text("断面比能(m)").column(77).text("水力坡度").endLine();

    const ProfileCase profileCase{{Q, b, m, n, i}, h, L, dh, profile.directionSign,
                                  profile.endDepth};
    const ProfileClosing closing = withRowLine(file, [&]<typename RowLine>(RowLine& line) {
        return computeProfileTable(profileCase, TableRows<RowLine>{display, line});
    });

    if (closing) {
        display.addListLine(listLine(closing->depth, closing->segment, closing->length, 10));
        file.text(formatNumber(closing->depth, "##0.000")).nextZone().nextZone();
        file.number(closing->length).endLine();
    } else {
        display.addListLine(kStopListLine1);
        display.addListLine(kStopListLine2);
        file.line(kStopFileLine);
    }
    display.closeTable(closing);
}

void calculateProfile(const ProfileInputs& inputs, std::optional<float> bedSlope,
                      const WorkFileOpener& openWorkFile, ProfileValues& values,
                      ProfileView& view) {
    readProfileInputs(inputs, bedSlope, values);
    runProfile(values, openWorkFile(), view);
}

}  // namespace tavrune::profile
