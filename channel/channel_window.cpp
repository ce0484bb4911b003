#include "channel/channel_window.h"

namespace tavrune {

ChannelWindow::ChannelWindow(Shell& shell, QWidget* parent)
    : CalculatorFrame(shell,
                      FrameSettings{.objectName = QStringLiteral("渠道设计"),
                                    .caption = QStringLiteral("梯形断面渠道设计")},
                      parent) {}

void ChannelWindow::calculate() {}

}  // namespace tavrune
