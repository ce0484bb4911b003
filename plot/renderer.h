// Draws a Figure with QPainter into a rectangle of any paint device: the
// picture view, a PNG image, an SVG generator, a PDF writer or a printer.
//
// Sizes of text, lines and margins are in device pixels of a screen-like
// device (96 per inch); a caller drawing onto a finer device scales the
// painter first (see paintPage). Data are mapped to pixels by a Transform:
// fitted to the plot area (a sketch with one scale for x and y, a graph with
// two), then zoomed about the plot area's centre and panned.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <optional>
#include <vector>

#include "plot/figure.h"

class QPainter;

namespace tavrune::plot {

// Zoom and pan of the picture view; zoom 1 and no pan is the fitted figure.
struct ViewState {
    double zoom = 1;
    QPointF pan;  // pixels
};

// x_pixel = ox + sx·x, y_pixel = oy − sy·y.
struct Transform {
    double sx = 1;
    double sy = 1;
    double ox = 0;
    double oy = 0;

    QPointF toPixel(Point p) const { return {ox + sx * p.x, oy - sy * p.y}; }
    Point toData(QPointF p) const { return {(p.x() - ox) / sx, (oy - p.y()) / sy}; }
};

struct Layout {
    QRectF plotArea;      // where the data are drawn (clipped)
    Transform transform;  // data to pixels
};

// The plot area inside `target` and the transform for `view`.
Layout layoutFigure(const Figure& figure, const QRectF& target, const ViewState& view = {});

// Where each label of the figure is drawn at `layout`: its text box in
// pixels, or nothing for a label that gave way (Label::rows), lies outside
// the plot area while giving way, has no text or a non-finite point. One
// entry per label, in the figure's order.
std::vector<std::optional<QRectF>> placeLabels(const Figure& figure, const Layout& layout);

// Draws the whole figure (title, axes, data, notes, legends) into `target`.
void renderFigure(QPainter& painter, const Figure& figure, const QRectF& target,
                  const ViewState& view = {});

// Draws the figure on a page-sized device (PDF writer, printer) of any
// resolution: scales the painter so the page is about 1123 pixels wide.
void paintPage(QPainter& painter, const Figure& figure, const QRectF& pageInDevicePixels);

// The points of a polyline in pixels, split at non-finite points into pieces
// and thinned to the first, lowest, highest and last point of each pixel
// column once a piece has more points than twice the plot area's width.
// Columns left or right of the plot area each collapse into one column, and
// the pieces are clipped to the plot area with a margin of 50 pixels, so a
// zoomed-in line costs little beyond what is visible.
std::vector<std::vector<QPointF>> screenPieces(const std::vector<Point>& points,
                                               const Transform& transform, const QRectF& plotArea);

// The pen colour of a line style, and the colour of a value on a colour scale.
QColor lineColour(LineStyle style);
QColor scaleColour(const ColourScale& scale, double value);

// The figures' font: the installed CJK sans face at a pixel size.
QFont figureFont(double pixelSize, bool bold = false);

}  // namespace tavrune::plot
