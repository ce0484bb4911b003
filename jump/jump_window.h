// The calculator window 水跃.
#pragma once

#include "shell/calculator_frame.h"

namespace tavrune {

class JumpWindow final : public CalculatorFrame {
    Q_OBJECT
public:
    explicit JumpWindow(Shell& shell, QWidget* parent = nullptr);

protected:
    void calculate() override;
};

}  // namespace tavrune
