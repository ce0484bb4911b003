// Temporary: renders the start window and the menu for a look.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include "shell/navigator.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_folders.h"
namespace tavrune {
TEST(Look, Grab) {
    const char* pictures = std::getenv("LOOK_PICTURES");
    if (!pictures) GTEST_SKIP();
    testing::TestFolders folders;
    for (const auto& e : std::filesystem::directory_iterator(pictures))
        std::filesystem::copy_file(e.path(), folders.folders().picture() / e.path().filename());
    testing::ScriptedDialogs dialogs;
    Navigator nav(folders.folders(), dialogs, [] {});
    nav.openStart();
    QWidget* s = nav.loadedWindow(Navigator::kStartKey);
    QApplication::processEvents();
    s->grab().save(QStringLiteral("/tmp/shell-start.png"));
    testing::control<QPushButton>(s, "Cmdcontinue")->click();
    QApplication::processEvents();
    QWidget* m = nav.loadedWindow(Navigator::kMenuKey);
    m->grab().save(QStringLiteral("/tmp/shell-menu.png"));
    QWidget* icon = m; (void)icon;
    m->windowIcon().pixmap(32, 32).scaled(128, 128).save(QStringLiteral("/tmp/shell-icon.png"));
    nav.openCalculation(5);
    nav.loadedWindow(5)->grab().save(QStringLiteral("/tmp/shell-ring.png"));
}
}  // namespace tavrune
