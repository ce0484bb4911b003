#include "weir/weir_window.h"

namespace tavrune {

WeirWindow::WeirWindow(Shell& shell, QWidget* parent)
    : CalculatorFrame(shell,
                      FrameSettings{.objectName = QStringLiteral("宽顶堰流"),
                                    .caption = QStringLiteral("宽顶堰流水力计算")},
                      parent) {}

void WeirWindow::calculate() {}

}  // namespace tavrune
