#include "shell/controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSizePolicy>

#include "shell/qt_text.h"

namespace tavrune {

QLabel* makeLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(toQt(text), parent);
    label->setObjectName(toQt(name));
    return label;
}

QLineEdit* makeField(QWidget* parent, const char* name, const char* text, QLabel* caption) {
    auto* field = new QLineEdit(toQt(text), parent);
    field->setObjectName(toQt(name));
    caption->setBuddy(field);
    return field;
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const char* title) {
    auto* frame = new QGroupBox(toQt(title), parent);
    frame->setObjectName(toQt(name));
    return frame;
}

QGroupBox* makeRedCaptionFrame(QWidget* parent, const char* name, const char* title) {
    QGroupBox* frame = makeFrame(parent, name, title);
    frame->setStyleSheet(QStringLiteral("QGroupBox::title { color: red; }"));
    return frame;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void keepPlaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

void chainTabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* const first = *widgets.begin();
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous != nullptr) {
            QWidget::setTabOrder(first, widget);
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

}  // namespace tavrune
