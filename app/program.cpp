#include "app/program.h"

#include <QApplication>
#include <clocale>

#include "basin/basin_window.h"
#include "channel/channel_window.h"
#include "gate/gate_window.h"
#include "jump/jump_window.h"
#include "network/network_window.h"
#include "nonprismatic/nonprismatic_window.h"
#include "profile/profile_window.h"
#include "shell/language.h"
#include "weir/weir_window.h"

namespace tavrune {

namespace {

template <typename Window>
Navigator::WindowFactory factoryOf() {
    return [](Shell& shell) -> QWidget* { return new Window(shell); };
}

}  // namespace

void registerCalculators(Navigator& navigator) {
    navigator.registerCalculator(1, factoryOf<ProfileWindow>());
    navigator.registerCalculator(2, factoryOf<NonprismaticWindow>());
    navigator.registerCalculator(3, factoryOf<JumpWindow>());
    navigator.registerCalculator(4, factoryOf<BasinWindow>());
    navigator.registerCalculator(5, factoryOf<NetworkWindow>());
    navigator.registerCalculator(6, factoryOf<ChannelWindow>());
    navigator.registerCalculator(7, factoryOf<WeirWindow>());
    navigator.registerCalculator(8, factoryOf<GateWindow>());
}

Program::Program() {
    // QApplication adopts the user's locale; numbers in this program always
    // use the point, so keep the C library's number conventions neutral.
    std::setlocale(LC_NUMERIC, "C");
    // The toolkit's buttons and dialogs speak Chinese like the rest of the
    // program, whatever LANG says.
    chineseTexts_ = installChineseQtTexts();
    // The navigator decides when the program ends (its last loaded window).
    QApplication::setQuitOnLastWindowClosed(false);

    // The results folder must exist (work files); installed, it may be the
    // user's. A folder that cannot be made shows as the failure of the first
    // calculation that writes there.
    const AppFolders folders = AppFolders::besideExecutable();
    folders.makeResults();
    navigator_ = std::make_unique<Navigator>(folders, dialogs_, [] { QApplication::quit(); });
    registerCalculators(*navigator_);
    navigator_->openStart();
}

}  // namespace tavrune
