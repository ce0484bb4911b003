#include "shell/start_window.h"

#include "shell/navigator.h"

namespace tavrune {
StartWindow::StartWindow(Navigator& navigator, QWidget* parent)
    : QWidget(parent), navigator_(navigator) {
    setObjectName(QStringLiteral("开始"));
    setAttribute(Qt::WA_DeleteOnClose);
}
}  // namespace tavrune
