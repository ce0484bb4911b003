// The start window 开始: background picture, heading, greeting, 继续 and 结束.
#pragma once

#include <QWidget>

namespace tavrune {

class Navigator;

class StartWindow final : public QWidget {
    Q_OBJECT
public:
    explicit StartWindow(Navigator& navigator, QWidget* parent = nullptr);

private:
    Navigator& navigator_;
};

}  // namespace tavrune
