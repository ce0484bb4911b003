// The calculation menu 主窗体: the eight calculations and 返 回.
#pragma once

#include <QWidget>

namespace tavrune {

class Navigator;

class MenuWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MenuWindow(Navigator& navigator, QWidget* parent = nullptr);

    // Opens the window of menu number n (1 to 8); other numbers open nothing.
    void openCalculation(qint16 n);

private:
    Navigator& navigator_;
};

}  // namespace tavrune
