#include "profile/profile_window.h"

namespace tavrune {

ProfileWindow::ProfileWindow(Shell& shell, QWidget* parent)
    : CalculatorFrame(shell,
                      FrameSettings{.objectName = QStringLiteral("柱状体水面线"),
                                    .caption = QStringLiteral("柱状体水面线计算"),
                                    .calculateName = QStringLiteral("Cmdclulate"),
                                    .endName = QStringLiteral("Command1"),
                                    .buttonFontFamily = QStringLiteral("华文中宋"),
                                    .errorForm = ErrorBoxForm::Form3,
                                    .saveOnError = SaveOnError::Unchanged,
                                    .returnRestoresMenu = true},
                      parent) {}

void ProfileWindow::calculate() {}

}  // namespace tavrune
