#include "shell/ring_network_window.h"

#include "shell/qt_text.h"

namespace tavrune {

RingNetworkWindow::RingNetworkWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("环状管网"));
    setAttribute(Qt::WA_DeleteOnClose);
    makeFixedWindow(this);
    setWindowTitle(QStringLiteral("环状管网"));
    setFixedSize(480, 360);
}

}  // namespace tavrune
