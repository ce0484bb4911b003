#include "gate/gate_window.h"

namespace tavrune {

GateWindow::GateWindow(Shell& shell, QWidget* parent)
    : CalculatorFrame(shell,
                      FrameSettings{.objectName = QStringLiteral("闸孔出流"),
                                    .caption = QStringLiteral("闸孔出流水力计算"),
                                    .calculateName = QStringLiteral("cmdcalculate")},
                      parent) {}

void GateWindow::calculate() {}

}  // namespace tavrune
