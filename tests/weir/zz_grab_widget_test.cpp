/*
 * Drives one weir window through a calculation and two later bore number entries, saving a picture
 * at each stage.
 */
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include "tests/support/test_folders.h"
#include "tests/weir/weir_test_tables.h"
#include "weir/weir_window.h"
namespace tavrune {
TEST(Grab, Window) {
    testing::TestFolders folders;
    folders.installShippedTables();
    testing::TestShell shell(folders.folders());
    auto* w = new WeirWindow(shell);
    w->show();
    w->grab().save(QStringLiteral("/tmp/weir_open.png"));
    testing::control<QLineEdit>(w, "txttailwaterdepth")->setText(QStringLiteral("0"));
    testing::control<QRadioButton>(w, "Optorthogoncenter")->click();
    testing::control<QRadioButton>(w, "Optrightangle")->click();
    testing::control<QPushButton>(w, "Cmdcalculate")->click();
    w->grab().save(QStringLiteral("/tmp/weir_done.png"));
    // setText() emits textChanged but not textEdited, and Calculate isn't clicked again, so this
    // picture shows what the text change alone does.
    testing::control<QLineEdit>(w, "Txtborenumber")->setText(QStringLiteral("1"));
    w->grab().save(QStringLiteral("/tmp/weir_one.png"));
    testing::control<QLineEdit>(w, "Txtborenumber")->setText(QStringLiteral("0"));
    w->grab().save(QStringLiteral("/tmp/weir_zero.png"));
    // Deleted by hand while the shell it was built on still exists; the locals go afterwards,
    // shell first, then folders.
    delete w;
}
}
