#include "tests/support/scripted_dialogs.h"

#include <QDir>

namespace tavrune::testing {

void ScriptedDialogs::message(QWidget*, const QString& text, const QString& title,
                              MessageIcon icon) {
    messages.push_back({text, title, icon});
}

QString ScriptedDialogs::input(QWidget*, const QString& prompt, const QString& title) {
    inputs.push_back({prompt, title});
    if (inputAnswers.empty()) return QString();
    QString answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::saveFileName(QWidget*, const QString& title,
                                                     const QString& filter,
                                                     const QString& proposedName) {
    saveDialogs.push_back({title, filter, proposedName, QDir::currentPath()});
    if (saveAnswers.empty()) return std::nullopt;
    std::optional<QString> answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

void ScriptedDialogs::clear() {
    inputAnswers.clear();
    saveAnswers.clear();
    messages.clear();
    inputs.clear();
    saveDialogs.clear();
}

}  // namespace tavrune::testing
