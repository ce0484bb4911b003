#include "plot/nonprismatic_figure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrune::plot {

namespace {

constexpr int kStationNameRows = 2;

double at(const std::vector<double>& values, std::size_t k) {
    return k < values.size() ? values[k] : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

Figure nonPrismaticFigure(const NonPrismaticFigureInput& input) {
    Figure figure;
    figure.kind = FigureKind::Graph;
    figure.title = "非棱柱体水面线";
    figure.xAxis.label = "距离 x (m)";
    figure.yAxis.label = "高程 z (m)";
    const std::size_t count = input.x.size();
    if (count == 0) {
        figure.notes.push_back("没有可画的断面");
        return figure;
    }

    Polyline bed{{}, LineStyle::Bed, {}};
    Polyline water{{}, LineStyle::Water, {}};
    Polyline critical{{}, LineStyle::Critical, {}};
    Polyline energy{{}, LineStyle::Energy, {}};
    double lowest = std::numeric_limits<double>::infinity();
    double deepest = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double x = input.x[k];
        const double z = at(input.z, k);
        bed.points.push_back({x, z});
        water.points.push_back({x, z + at(input.h, k)});
        if (k < input.hk.size()) critical.points.push_back({x, z + input.hk[k]});
        if (k < input.E.size()) energy.points.push_back({x, z + input.E[k]});
        if (std::isfinite(z)) lowest = std::min(lowest, z);
        if (std::isfinite(at(input.h, k))) deepest = std::max(deepest, at(input.h, k));
    }
    if (!(deepest > 0)) deepest = 1;
    if (std::isfinite(lowest)) {
        // Ground under the bed down to a common base.
        Polygon ground{{}, FillStyle::Ground};
        for (Point p : bed.points) {
            if (std::isfinite(p.x) && std::isfinite(p.y)) ground.points.push_back(p);
        }
        if (!ground.points.empty()) {
            const double base = lowest - 0.15 * deepest;
            ground.points.push_back({ground.points.back().x, base});
            ground.points.push_back({ground.points.front().x, base});
            figure.polygons.push_back(std::move(ground));
        }
    }
    figure.lines.push_back(bed);
    if (!critical.points.empty()) figure.lines.push_back(std::move(critical));
    if (!energy.points.empty()) figure.lines.push_back(energy);
    figure.lines.push_back(water);

    // Stations: a thin mark from the bed to above the water, named on top.
    // Closely spaced stations would write their names over each other in a
    // small view: a name that finds no room there takes a second row, or
    // moves under the top of its mark, or is left out (the mark stays; a
    // larger view or a zoom shows the name).
    std::size_t named = 0;
    for (std::size_t k = 0; k < count && k < input.station.size(); ++k) {
        if (!input.station[k]) continue;
        const double x = input.x[k];
        const double z = at(input.z, k);
        const double top = z + std::max(at(input.h, k), at(input.E, k));
        const double upper = std::isfinite(top) ? top + 0.2 * deepest : z + 1.2 * deepest;
        figure.lines.push_back({{{x, z}, {x, upper}}, LineStyle::Guide, {}});
        const std::string name = named < input.stationNames.size()
                                     ? input.stationNames[named]
                                     : "断面" + std::to_string(named + 1);
        figure.labels.push_back({{x, upper}, name, Anchor::Above, kStationNameRows});
        ++named;
    }

    // Line names at the downstream end.
    const std::size_t lastRow = count - 1;
    figure.labels.push_back({water.points[lastRow], "水面线", Anchor::AboveLeft});
    if (lastRow < input.hk.size()) {
        figure.labels.push_back(
            {{input.x[lastRow], at(input.z, lastRow) + input.hk[lastRow]}, "K", Anchor::BelowLeft});
    }
    if (lastRow < input.E.size()) {
        // The energy line runs just above the water: its name gives way to
        // the water's, a row higher.
        figure.labels.push_back({energy.points[lastRow], "总水头线", Anchor::AboveLeft, 2});
    }
    figure.labels.push_back({bed.points[lastRow], "渠底", Anchor::BelowLeft});
    return figure;
}

}  // namespace tavrune::plot
