#include "basin/basin_window.h"

namespace tavrune {

BasinWindow::BasinWindow(Shell& shell, QWidget* parent)
    : CalculatorFrame(shell,
                      FrameSettings{.objectName = QStringLiteral("消力池"),
                                    .caption = QStringLiteral("消力池设计"),
                                    .errorForm = ErrorBoxForm::Form2,
                                    .saveOnError = SaveOnError::Unchanged},
                      parent) {}

void BasinWindow::calculate() {}

}  // namespace tavrune
