// The library tavrune_print_svg: SVG documents and the print preview, the
// only users of Qt SVG and Qt Print Support (plot/print_svg.h). It knows
// nothing of figures: the program hands it the drawing as a function.
#include <QBuffer>
#include <QObject>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <QWidget>
#include <memory>

#include "plot/print_svg.h"

namespace tavrune::plot {

namespace {

QByteArray svgBytes(QSize size, const QString& title, const QString& description,
                    const PaintFunction& paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(96);
    generator.setTitle(title);
    generator.setDescription(description);
    {
        QPainter painter(&generator);
        paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return bytes;
}

// The printer a window keeps for its lifetime, as a child of the window.
class WindowPrinter final : public QObject {
  public:
    explicit WindowPrinter(QWidget* window)
        : QObject(window), printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
        setObjectName(QStringLiteral("tavrunePrinter"));
    }
    std::unique_ptr<QPrinter> printer;
};

void openPrintPreview(QWidget* window, const QString& previewName, const QString& previewTitle,
                      const QString& documentName, const PrintFunction& print) {
    auto* kept = window->findChild<WindowPrinter*>(QStringLiteral("tavrunePrinter"),
                                                   Qt::FindDirectChildrenOnly);
    if (kept == nullptr) {
        kept = new WindowPrinter(window);
        kept->printer->setPageOrientation(QPageLayout::Landscape);
        kept->printer->setDocName(documentName);
    }
    auto* preview = new QPrintPreviewDialog(kept->printer.get(), window);
    preview->setObjectName(previewName);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(previewTitle);
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, window,
                     [print](QPrinter* printer) { print(*printer); });
    preview->open();
}

const PrintSvgFunctions kFunctions{&svgBytes, &openPrintPreview};

}  // namespace

}  // namespace tavrune::plot

extern "C" Q_DECL_EXPORT const tavrune::plot::PrintSvgFunctions* tavrune_print_svg_functions() {
    return &tavrune::plot::kFunctions;
}
