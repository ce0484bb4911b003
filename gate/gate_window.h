// The calculator window 闸孔出流.
#pragma once

#include "shell/calculator_frame.h"

namespace tavrune {

class GateWindow final : public CalculatorFrame {
    Q_OBJECT
public:
    explicit GateWindow(Shell& shell, QWidget* parent = nullptr);

protected:
    void calculate() override;
};

}  // namespace tavrune
