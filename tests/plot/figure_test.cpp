// The figure builders: what each figure of a known case contains, and that
// degenerate data draw something sensible or nothing.
#include "plot/figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "tests/plot/sample_figures.h"

namespace tavrune::plot {
namespace {

using testing::sampleProfile;

const Polyline* onlyLine(const Figure& figure, LineStyle style) {
    const Polyline* found = nullptr;
    for (const Polyline& line : figure.lines) {
        if (line.style != style) continue;
        if (found != nullptr) return nullptr;  // not the only one
        found = &line;
    }
    return found;
}

bool hasDimensionStarting(const Figure& figure, const std::string& start) {
    return std::any_of(figure.dimensions.begin(), figure.dimensions.end(),
                       [&](const Dimension& d) { return d.text.rfind(start, 0) == 0; });
}

bool hasLabel(const Figure& figure, const std::string& part) {
    auto contains = [&](const std::string& text) { return text.find(part) != std::string::npos; };
    return std::any_of(figure.labels.begin(), figure.labels.end(),
                       [&](const Label& l) { return contains(l.text); }) ||
           std::any_of(figure.dimensions.begin(), figure.dimensions.end(),
                       [&](const Dimension& d) { return contains(d.text); }) ||
           std::any_of(figure.notes.begin(), figure.notes.end(), contains);
}

TEST(ProfileFigure, WaterSurfaceRunsThroughTheRowsAboveTheSlopingBed) {
    const ProfileFigureInput input = sampleProfile();
    const Figure figure = profileFigure(input);
    EXPECT_EQ(figure.kind, FigureKind::Graph);
    const Polyline* water = onlyLine(figure, LineStyle::Water);
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(water->points.size(), input.s.size() + 1);
    for (std::size_t k = 0; k < input.s.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(water->points[k].x, input.s[k]);
        EXPECT_DOUBLE_EQ(water->points[k].y, -input.i * input.s[k] + input.h[k]);
    }
    EXPECT_DOUBLE_EQ(water->points.back().x, 100.0);
    EXPECT_DOUBLE_EQ(water->points.back().y, -0.2 + 1.228);
}

TEST(ProfileFigure, NormalAndCriticalLinesLieAtTheirDepthsAboveTheBed) {
    const ProfileFigureInput input = sampleProfile();
    const Figure figure = profileFigure(input);
    const Polyline* bed = onlyLine(figure, LineStyle::Bed);
    const Polyline* normal = onlyLine(figure, LineStyle::Normal);
    const Polyline* critical = onlyLine(figure, LineStyle::Critical);
    ASSERT_TRUE(bed && normal && critical);
    for (const Polyline* line : {bed, normal, critical}) {
        for (Point p : line->points) {
            const double bedAt = -input.i * p.x;
            const double depth = line == bed ? 0.0 : line == normal ? input.h0 : input.hk;
            EXPECT_NEAR(p.y, bedAt + depth, 1e-12);
        }
    }
    // The lines reach past both ends of the rows.
    EXPECT_LT(bed->points.front().x, 0.0);
    EXPECT_GT(bed->points.back().x, 100.0);
}

TEST(ProfileFigure, CarriesTheTypeTheLettersAndTheSections) {
    const Figure figure = profileFigure(sampleProfile());
    for (const char* text : {"A2型降水曲线", "起始断面", "末端断面 s = 100.00 m", "h0 = 1.500",
                             "hk = 0.900", "水流方向"}) {
        EXPECT_TRUE(hasLabel(figure, text) ||
                    std::any_of(figure.arrows.begin(), figure.arrows.end(),
                                [&](const Arrow& a) { return a.text == text; }))
            << text;
    }
    EXPECT_EQ(std::count_if(figure.labels.begin(), figure.labels.end(),
                            [](const Label& l) { return l.text == "N"; }),
              2);
    EXPECT_EQ(std::count_if(figure.labels.begin(), figure.labels.end(),
                            [](const Label& l) { return l.text == "K"; }),
              2);
    EXPECT_NE(figure.title.find("A2型降水曲线"), std::string::npos);
}

TEST(ProfileFigure, UpstreamRowsOnAnAdverseSlopeHaveNoNormalLine) {
    const ProfileFigureInput input = testing::sampleUpstreamProfile();
    const Figure figure = profileFigure(input);
    EXPECT_EQ(onlyLine(figure, LineStyle::Normal), nullptr);
    const Polyline* water = onlyLine(figure, LineStyle::Water);
    ASSERT_NE(water, nullptr);
    EXPECT_DOUBLE_EQ(water->points[3].x, -80.0);
    EXPECT_DOUBLE_EQ(water->points[3].y, -0.08 + 1.0);  // bed −i·s = −0.08 at s = −80
    const Bounds box = dataBounds(figure);
    EXPECT_LT(box.left, -80.0);
    EXPECT_GT(box.right, 0.0);
    EXPECT_TRUE(hasLabel(figure, "无正常水深"));
}

// Degenerate rows: the builder neither crashes nor produces non-finite bounds.
struct DegenerateProfile {
    const char* name;
    std::vector<double> s;
    std::vector<double> h;
    double h0;
    double hk;
    bool drawsWater;
};

class ProfileDegenerate : public ::testing::TestWithParam<DegenerateProfile> {};

TEST_P(ProfileDegenerate, DrawsSomethingSensibleOrNothing) {
    const DegenerateProfile& row = GetParam();
    ProfileFigureInput input;
    input.i = 0.001;
    input.h0 = row.h0;
    input.hk = row.hk;
    input.s = row.s;
    input.h = row.h;
    const Figure figure = profileFigure(input);
    const Bounds box = dataBounds(figure);
    EXPECT_TRUE(std::isfinite(box.left) && std::isfinite(box.right));
    EXPECT_EQ(onlyLine(figure, LineStyle::Water) != nullptr, row.drawsWater);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Rows, ProfileDegenerate,
    ::testing::Values(DegenerateProfile{"none", {}, {}, 1.0, 0.5, false},
                      DegenerateProfile{"one", {0}, {1.2}, 1.0, 0.5, true},
                      DegenerateProfile{"zero_depth", {0, 10}, {0, 0}, 0, 0, true},
                      DegenerateProfile{"nan_depth", {0, 10, 20}, {1, kNaN, 1.1}, kNaN, 0.5, true},
                      DegenerateProfile{"all_nan", {kNaN}, {kNaN}, 1, 1, false},
                      DegenerateProfile{"infinite_s", {0, kInf}, {1, 1}, 1, 0.5, true},
                      DegenerateProfile{"short_h", {0, 10, 20}, {1}, 1, 0.5, true}),
    [](const ::testing::TestParamInfo<DegenerateProfile>& info) { return info.param.name; });

TEST(ChannelFigure, SectionToScaleWithWaterLineAtTheDepth) {
    const ChannelFigureInput input = testing::sampleChannel();
    const Figure figure = channelFigure(input);
    EXPECT_EQ(figure.kind, FigureKind::Sketch);
    const Polyline* water = onlyLine(figure, LineStyle::Water);
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(water->points.size(), 2u);
    // The surface spans b + 2mh at the height h.
    EXPECT_DOUBLE_EQ(water->points[0].y, 1.2);
    EXPECT_DOUBLE_EQ(water->points[1].y, 1.2);
    EXPECT_DOUBLE_EQ(water->points[1].x - water->points[0].x, 3.0 + 2 * 1.5 * 1.2);
    const Polyline* critical = onlyLine(figure, LineStyle::Critical);
    ASSERT_NE(critical, nullptr);
    EXPECT_DOUBLE_EQ(critical->points[0].y, 0.8);
    const Polyline* bed = onlyLine(figure, LineStyle::Bed);
    ASSERT_NE(bed, nullptr);
    // The bottom: from −b/2 to b/2 at 0.
    EXPECT_TRUE(std::any_of(bed->points.begin(), bed->points.end(),
                            [](Point p) { return p.x == -1.5 && p.y == 0; }));
    for (const char* text :
         {"b = 3.000 m", "h = 1.200 m", "1 : 1.50", "hk = 0.800 m", "Q = 9.600 m³/s"}) {
        EXPECT_TRUE(hasLabel(figure, text)) << text;
    }
    ASSERT_EQ(figure.markers.size(), 1u);
    EXPECT_EQ(figure.markers[0].shape, MarkerShape::WaterSurface);
    EXPECT_DOUBLE_EQ(figure.markers[0].at.y, 1.2);
}

TEST(JumpFigure, DepthsAndLengthToScale) {
    const Figure figure = jumpFigure(testing::sampleJump());
    bool before = false, after = false, length = false;
    for (const Dimension& d : figure.dimensions) {
        if (d.text.find("跃前 h′ = 0.500") != std::string::npos) {
            before = true;
            EXPECT_DOUBLE_EQ(std::fabs(d.to.y - d.from.y), 0.5);
        }
        if (d.text.find("跃后 h″ = 2.800") != std::string::npos) {
            after = true;
            EXPECT_DOUBLE_EQ(std::fabs(d.to.y - d.from.y), 2.8);
        }
        if (d.text.find("Lj = 16.100") != std::string::npos) {
            length = true;
            EXPECT_DOUBLE_EQ(std::fabs(d.to.x - d.from.x), 16.1);
        }
    }
    EXPECT_TRUE(before && after && length);
    EXPECT_FALSE(hasLabel(figure, "平面图"));
}

TEST(JumpFigure, DiffusingSectionAddsThePlan) {
    const Figure figure = jumpFigure(testing::sampleDiffusingJump());
    for (const char* text : {"平面图", "b1 = 3.000 m", "b2 = 5.000 m", "θ = 6.00°"}) {
        EXPECT_TRUE(hasLabel(figure, text)) << text;
    }
    for (const Dimension& d : figure.dimensions) {
        if (d.text.rfind("b2", 0) == 0) {
            EXPECT_DOUBLE_EQ(std::fabs(d.to.y - d.from.y), 5.0);
        }
    }
}

TEST(BasinFigure, ExcavatedAndSillBasinsShowTheirDimensions) {
    const Figure excavated = basinFigure(testing::sampleExcavatedBasin());
    for (const char* text :
         {"hc = 0.420 m", "Lk = 15.800 m", "d = 0.850 m", "ht = 2.600 m", "水跃"}) {
        EXPECT_TRUE(hasLabel(excavated, text)) << text;
    }
    EXPECT_FALSE(hasDimensionStarting(excavated, "c = "));
    const Polyline* bed = onlyLine(excavated, LineStyle::Bed);
    ASSERT_NE(bed, nullptr);
    EXPECT_TRUE(std::any_of(bed->points.begin(), bed->points.end(),
                            [](Point p) { return p.x == 15.8 && p.y == -0.85; }));

    const Figure sill = basinFigure(testing::sampleSillBasin());
    for (const char* text : {"c = 1.100 m", "Lk = 14.000 m"}) {
        EXPECT_TRUE(hasLabel(sill, text)) << text;
    }
    EXPECT_FALSE(hasDimensionStarting(sill, "d = "));
}

TEST(StructureFigures, WeirAndGateWriteTheirHeadsAndDischarge) {
    const Figure weir = weirFigure(testing::sampleWeir());
    for (const char* text : {"H = 1.800 m", "P = 1.200 m", "hs = 0.900 m", "ht = 2.100 m",
                             "Q = 46.218 m³/s", "淹没出流"}) {
        EXPECT_TRUE(hasLabel(weir, text)) << text;
    }
    EXPECT_TRUE(hasLabel(weirFigure(testing::sampleFreeWeir()), "自由出流"));
    const Figure gate = gateFigure(testing::sampleGate());
    for (const char* text : {"H = 4.000 m", "e = 1.000 m", "ht = 2.200 m", "Q = 31.450 m³/s"}) {
        EXPECT_TRUE(hasLabel(gate, text)) << text;
    }
    EXPECT_TRUE(hasLabel(gateFigure(testing::sampleRadialGate()), "自由出流"));
}

TEST(NonPrismaticFigure, LinesFollowBedWaterCriticalAndEnergy) {
    const NonPrismaticFigureInput input = testing::sampleNonPrismatic();
    const Figure figure = nonPrismaticFigure(input);
    const Polyline* water = onlyLine(figure, LineStyle::Water);
    const Polyline* critical = onlyLine(figure, LineStyle::Critical);
    const Polyline* energy = onlyLine(figure, LineStyle::Energy);
    ASSERT_TRUE(water && critical && energy);
    for (std::size_t k = 0; k < input.x.size(); ++k) {
        EXPECT_DOUBLE_EQ(water->points[k].y, input.z[k] + input.h[k]);
        EXPECT_DOUBLE_EQ(critical->points[k].y, input.z[k] + input.hk[k]);
        EXPECT_DOUBLE_EQ(energy->points[k].y, input.z[k] + input.E[k]);
    }
    for (const char* text : {"进口", "中间", "出口"}) EXPECT_TRUE(hasLabel(figure, text)) << text;
}

TEST(NetworkFigure, PipesColouredByVelocityNodesByPressureArrowsWithTheFlow) {
    NetworkFigureInput input = testing::sampleNetwork();
    input.links.push_back({"bad", 0, 9, {}, 1, 1});
    const Figure figure = networkFigure(input);
    ASSERT_TRUE(figure.lineScale && figure.markerScale);
    EXPECT_DOUBLE_EQ(figure.lineScale->minimum, 0.3);
    EXPECT_DOUBLE_EQ(figure.lineScale->maximum, 1.2);
    EXPECT_DOUBLE_EQ(figure.markerScale->minimum, 24.0);
    EXPECT_DOUBLE_EQ(figure.markerScale->maximum, 32.0);
    EXPECT_EQ(figure.lines.size(), 4u);
    EXPECT_EQ(figure.markers.size(), 4u);
    EXPECT_TRUE(hasLabel(figure, "1 条管段"));
    // P4 carries −8 L/s: its arrow points from J4 (0, 300) towards J1 (0, 0).
    ASSERT_EQ(figure.arrows.size(), 4u);
    EXPECT_LT(figure.arrows[3].to.y, figure.arrows[3].from.y);
    // P1 carries +60 L/s from J1 to J2: its arrow points in +x.
    EXPECT_GT(figure.arrows[0].to.x, figure.arrows[0].from.x);
}

// A reservoir's pressure is 0 by its definition (its head is given): it is a
// square, with no colour of the pressure scale, and the scale spans the
// other nodes alone.
TEST(NetworkFigure, ReservoirIsASquareOffThePressureScale) {
    NetworkFigureInput input = testing::sampleNetwork();
    input.nodes[0].pressure = 0.0;
    input.nodes[0].reservoir = true;
    const Figure figure = networkFigure(input);
    ASSERT_TRUE(figure.markerScale);
    EXPECT_DOUBLE_EQ(figure.markerScale->minimum, 24.0);
    EXPECT_DOUBLE_EQ(figure.markerScale->maximum, 28.5);
    ASSERT_EQ(figure.markers.size(), 4u);
    EXPECT_EQ(figure.markers[0].shape, MarkerShape::Reservoir);
    EXPECT_FALSE(figure.markers[0].value.has_value());
    for (std::size_t k = 1; k < figure.markers.size(); ++k) {
        EXPECT_EQ(figure.markers[k].shape, MarkerShape::Node);
        EXPECT_TRUE(figure.markers[k].value.has_value());
    }
    EXPECT_TRUE(hasLabel(figure, "J1"));
}

// Before a solve the plan is the layout alone; a node without coordinates is
// left out with its pipes, and a note says so.
TEST(NetworkFigure, UnsolvedLayoutAndNodesWithoutCoordinates) {
    NetworkFigureInput input = testing::sampleNetwork();
    input.solved = false;
    const Figure layout = networkFigure(input);
    EXPECT_FALSE(layout.lineScale || layout.markerScale);
    EXPECT_TRUE(layout.arrows.empty());
    EXPECT_EQ(layout.lines.size(), 4u);
    for (const Polyline& pipe : layout.lines) EXPECT_FALSE(pipe.value.has_value());
    for (const Marker& node : layout.markers) EXPECT_FALSE(node.value.has_value());
    EXPECT_TRUE(std::any_of(layout.labels.begin(), layout.labels.end(),
                            [](const Label& l) { return l.text == "P1"; }));
    EXPECT_TRUE(hasLabel(layout, "尚未计算"));

    input = testing::sampleNetwork();
    input.nodes[3].placed = false;  // J4: P3 and P4 end there
    const Figure partial = networkFigure(input);
    EXPECT_EQ(partial.markers.size(), 3u);
    EXPECT_EQ(partial.lines.size(), 2u);
    EXPECT_FALSE(hasLabel(partial, "J4"));
    EXPECT_TRUE(hasLabel(partial, "1 个节点没有坐标"));

    for (NetworkNode& node : input.nodes) node.placed = false;
    const Figure none = networkFigure(input);
    EXPECT_TRUE(none.lines.empty() && none.markers.empty());
    EXPECT_TRUE(hasLabel(none, "没有节点坐标"));
}

struct FormatCase {
    double value;
    int decimals;
    const char* text;
};

class FormatValue : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatValue, FixedDecimalsWithoutLocale) {
    EXPECT_EQ(formatValue(GetParam().value, GetParam().decimals), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatValue,
                         ::testing::Values(FormatCase{1.25, 3, "1.250"},
                                           FormatCase{-0.0001, 3, "0.000"},
                                           FormatCase{-2.5, 1, "-2.5"},
                                           FormatCase{100, 2, "100.00"}, FormatCase{kNaN, 3, "—"},
                                           FormatCase{kInf, 3, "—"},
                                           FormatCase{12345678.9, 0, "12345679"}));

TEST(DegenerateSketches, InvalidSizesGiveANoteAndNoGeometry) {
    const double nan = kNaN;
    const Figure figures[] = {
        channelFigure({nan, 1, 1, std::nullopt, std::nullopt, std::nullopt}),
        channelFigure({0, 1, 0, std::nullopt, std::nullopt, std::nullopt}),
        jumpFigure({0, 2, 10, std::nullopt, std::nullopt}),
        basinFigure({0.4, 3, 2, 0, 0, 0, std::nullopt, std::nullopt}),
        weirFigure({-1, 1, 0, 10, std::nullopt}),
        gateFigure({2, 3, 0, 10, std::nullopt, false}),
        networkFigure({}),
        nonPrismaticFigure({}),
    };
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.title);
        EXPECT_TRUE(figure.lines.empty());
        EXPECT_FALSE(figure.notes.empty());
    }
    // Zero depth in a valid channel: the dry section with banks, no water.
    const Figure dry = channelFigure({2, 0, 1, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(onlyLine(dry, LineStyle::Water), nullptr);
    EXPECT_NE(onlyLine(dry, LineStyle::Bed), nullptr);
}

}  // namespace
}  // namespace tavrune::plot
