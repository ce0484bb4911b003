#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include "basin/basin_window.h"
#include "tests/support/test_folders.h"
namespace tavrune {
TEST(Grab, Window) {
    testing::TestFolders folders;
    folders.installShippedTables();
    testing::TestShell shell(folders.folders());
    auto* w = new BasinWindow(shell);
    w->show();
    QApplication::processEvents();
    w->grab().save(QStringLiteral("/tmp/basin-open.png"));
    testing::control<QRadioButton>(w, "Optbaffleridge")->click();
    testing::control<QPushButton>(w, "Cmdcalculate")->click();
    QApplication::processEvents();
    w->grab().save(QStringLiteral("/tmp/basin-sill.png"));
    testing::control<QRadioButton>(w, "Optbafflecolligate")->click();
    testing::control<QPushButton>(w, "Cmdcalculate")->click();
    QApplication::processEvents();
    w->grab().save(QStringLiteral("/tmp/basin-combined.png"));
    printf("size %d x %d\n", w->width(), w->height());
    delete w;
}
}
