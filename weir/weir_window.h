// The calculator window 宽顶堰流.
#pragma once

#include "shell/calculator_frame.h"

namespace tavrune {

class WeirWindow final : public CalculatorFrame {
    Q_OBJECT
public:
    explicit WeirWindow(Shell& shell, QWidget* parent = nullptr);

protected:
    void calculate() override;
};

}  // namespace tavrune
