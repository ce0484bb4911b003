// The calculator window 消力池.
#pragma once

#include "shell/calculator_frame.h"

namespace tavrune {

class BasinWindow final : public CalculatorFrame {
    Q_OBJECT
public:
    explicit BasinWindow(Shell& shell, QWidget* parent = nullptr);

protected:
    void calculate() override;
};

}  // namespace tavrune
