// The whole program as the desktop executable builds it, for end-to-end
// widget tests: a Navigator with the real calculator windows, scripted
// dialogs, a counter in place of quitting, and a throw-away application
// folder holding the shipped coefficient tables. Menu items are chosen the
// way a user chooses them: select the list row, then double-click it or press
// a key in the list.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <cctype>
#include <string>

#include "app/program.h"
#include "basin/basin_window.h"
#include "channel/channel_window.h"
#include "gate/gate_window.h"
#include "jump/jump_window.h"
#include "network/network_window.h"
#include "nonprismatic/nonprismatic_window.h"
#include "profile/profile_window.h"
#include "shell/navigator.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_folders.h"
#include "tests/support/widget_actions.h"
#include "weir/weir_window.h"

namespace tavrune::apptest {

using testing::control;
using testing::settle;

// Turns a row name into a test name.
inline std::string testName(const char* name) {
    std::string text = name;
    for (char& c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return text;
}

class Program : public ::testing::Test {
  protected:
    Program() : navigator(folders.folders(), dialogs, [this] { ++ended; }) {
        folders.installShippedTables();
        folders.installNetworkExamples();
        // The program's own registry of calculator windows.
        registerCalculators(navigator);
    }
    ~Program() override { settle(); }

    QWidget* menu() const { return navigator.loadedWindow(Navigator::kMenuKey); }
    QListWidget* list() const { return control<QListWidget>(menu(), "Lstchoice"); }

    // The start window, then 继续.
    QWidget* openMenuFromStart() {
        navigator.openStart();
        QWidget* start = navigator.loadedWindow(Navigator::kStartKey);
        if (start == nullptr) {
            ADD_FAILURE() << "no start window";
            return nullptr;
        }
        control<QPushButton>(start, "Cmdcontinue")->click();
        settle();
        return menu();
    }

    // Selects the list row and double-clicks it.
    void doubleClickItem(int position) {
        QListWidget* choice = list();
        choice->setCurrentRow(position);
        testing::doubleClickAt(choice->viewport(),
                               choice->visualItemRect(choice->item(position)).center());
    }

    // Selects the list row and presses Enter in the list.
    void pressEnterOnItem(int position) {
        QListWidget* choice = list();
        choice->setCurrentRow(position);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(choice, &press);
    }

    testing::TestFolders folders;
    testing::ScriptedDialogs dialogs;
    int ended = 0;
    Navigator navigator;
};

}  // namespace tavrune::apptest
