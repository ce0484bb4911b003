#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>
#include "profile/profile_window.h"
#include "tests/support/test_folders.h"
namespace tavrune {
TEST(ProfileGrab, Grab) {
    testing::TestFolders folders;
    testing::TestShell shell(folders.folders());
    auto* w = new ProfileWindow(shell);
    w->show();
    QApplication::processEvents();
    w->grab().save(QStringLiteral("/tmp/pf/profile_open.png"));
    testing::control<QPushButton>(w, "Cmdclulate")->click();
    QApplication::processEvents();
    w->grab().save(QStringLiteral("/tmp/pf/profile_done.png"));
    delete w;
}
}
