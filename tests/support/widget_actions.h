// What widget tests do to a window, written once: save through the scripted
// dialog, click and type by control name, double-click a list row, and let
// closed windows be deleted.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <filesystem>

#include "shell/qt_text.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_folders.h"

namespace tavrune::testing {

// Deletes the windows that closed themselves (their deferred deletes).
inline void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Clicks the button (push or option button) named `name` in `window`.
inline void clickButton(QWidget* window, const char* name) {
    control<QAbstractButton>(window, name)->click();
}

// Puts `text` (UTF-8) into the text field named `name` in `window` at once.
inline void setFieldText(QWidget* window, const char* name, const char* text) {
    control<QLineEdit>(window, name)->setText(QString::fromUtf8(text));
}

// Answers the next save dialog with `file` and clicks the window's Save
// button (Cmdsavefile).
inline void saveThroughDialog(ScriptedDialogs& dialogs, QWidget* window,
                              const std::filesystem::path& file) {
    dialogs.saveAnswers.push_back(toQt(file.string()));
    clickButton(window, "Cmdsavefile");
}

// A double click at `at` in `viewport` (a list's viewport) as the mouse
// delivers it: press, release, double click, release.
inline void doubleClickAt(QWidget* viewport, const QPoint& at) {
    const QPoint global = viewport->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release2(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    for (QMouseEvent* event : {&press, &release, &twice, &release2}) {
        QCoreApplication::sendEvent(viewport, event);
    }
}

}  // namespace tavrune::testing
