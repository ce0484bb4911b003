// The calculator window 渠道设计.
#pragma once

#include "shell/calculator_frame.h"

namespace tavrune {

class ChannelWindow final : public CalculatorFrame {
    Q_OBJECT
public:
    explicit ChannelWindow(Shell& shell, QWidget* parent = nullptr);

protected:
    void calculate() override;
};

}  // namespace tavrune
