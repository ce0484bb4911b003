#include "shell/menu_window.h"

#include "shell/navigator.h"

namespace tavrune {
MenuWindow::MenuWindow(Navigator& navigator, QWidget* parent)
    : QWidget(parent), navigator_(navigator) {
    setObjectName(QStringLiteral("主窗体"));
    setAttribute(Qt::WA_DeleteOnClose);
}
void MenuWindow::openCalculation(qint16 n) { navigator_.openCalculation(n); }
}  // namespace tavrune
