// Exporting a figure as SVG and printing it need Qt SVG and Qt Print Support,
// which nothing else uses. Those parts live in a library of their own,
// tavrune_print_svg (plot/print_svg_module.cpp), that the program loads the
// first time one of them is used: loading the two Qt libraries with the
// program cost about 4 % of its start-up.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QPagedPaintDevice;
class QPainter;
class QRectF;
class QWidget;

namespace tavrune::plot {

// Draws the picture into `target` (device pixels of the painter's device).
using PaintFunction = std::function<void(QPainter& painter, const QRectF& target)>;
// Draws the page onto a printer.
using PrintFunction = std::function<void(QPagedPaintDevice& printer)>;

struct PrintSvgFunctions {
    // An SVG document of `size` pixels at 96 dpi, drawn by `paint` into
    // (0, 0, size).
    QByteArray (*svgBytes)(QSize size, const QString& title, const QString& description,
                           const PaintFunction& paint);
    // Opens a print preview over `window`, not modal, named `previewName` and
    // titled `previewTitle`. `window` keeps one printer for its lifetime (the
    // choices made in one preview stay for the next), on A4 landscape at high
    // resolution, with `documentName`; `print` draws the page for the preview
    // and for the printer.
    void (*openPrintPreview)(QWidget* window, const QString& previewName,
                             const QString& previewTitle, const QString& documentName,
                             const PrintFunction& print);
};

// The folders the program looks in for the library: its own folder (the
// build tree, where tavrune and tavrune-cli sit beside it) and the installed
// library folder relative to it.
QStringList printSvgFolders();

// Loads tavrune_print_svg from the first of `folders` that holds it; nullptr,
// with the reason in `error`, when none does.
const PrintSvgFunctions* loadPrintSvgFunctions(const QStringList& folders, std::string* error);

// The functions of tavrune_print_svg: those given to usePrintSvgFunctions, or
// else the library loaded from printSvgFolders() on the first call (once).
// nullptr, with the reason in `error`, when it cannot be loaded.
const PrintSvgFunctions* printSvgFunctions(std::string* error = nullptr);

// For programs that link tavrune_print_svg (the tests): printSvgFunctions
// returns `functions` without loading anything; nullptr loads again.
void usePrintSvgFunctions(const PrintSvgFunctions* functions);

}  // namespace tavrune::plot

// The entry point of tavrune_print_svg.
extern "C" const tavrune::plot::PrintSvgFunctions* tavrune_print_svg_functions();
