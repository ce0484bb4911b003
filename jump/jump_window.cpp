#include "jump/jump_window.h"

namespace tavrune {

JumpWindow::JumpWindow(Shell& shell, QWidget* parent)
    : CalculatorFrame(shell,
                      FrameSettings{.objectName = QStringLiteral("水跃"),
                                    .caption = QStringLiteral("平底明渠水跃计算"),
                                    .errorForm = ErrorBoxForm::Form2,
                                    .saveOnError = SaveOnError::Enable},
                      parent) {}

void JumpWindow::calculate() {}

}  // namespace tavrune
