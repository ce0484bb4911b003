// The calculator window 柱状体水面线.
#pragma once

#include "shell/calculator_frame.h"

namespace tavrune {

class ProfileWindow final : public CalculatorFrame {
    Q_OBJECT
public:
    explicit ProfileWindow(Shell& shell, QWidget* parent = nullptr);

protected:
    void calculate() override;
};

}  // namespace tavrune
