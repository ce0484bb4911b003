#include "shell/ring_network_window.h"

namespace tavrune {
RingNetworkWindow::RingNetworkWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("环状管网"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("环状管网"));
}
}  // namespace tavrune
