#include "shell/navigator.h"

#include "shell/menu_window.h"
#include "shell/start_window.h"

namespace tavrune {
// Placeholder until navigation lands.
Navigator::Navigator(AppFolders folders, Dialogs& dialogs, std::function<void()> endProgram)
    : folders_(std::move(folders)), dialogs_(dialogs), endProgram_(std::move(endProgram)) {}
Navigator::~Navigator() = default;
void Navigator::registerCalculator(int menuNumber, WindowFactory factory) {
    factories_[menuNumber] = std::move(factory);
}
void Navigator::openStart() {}
void Navigator::openCalculation(qint16) {}
void Navigator::openMenu(bool) {}
void Navigator::endProgram() { endProgram_(); }
QWidget* Navigator::loadedWindow(int) const { return nullptr; }
int Navigator::loadedWindowCount() const { return 0; }
QWidget* Navigator::open(int, const std::function<QWidget*()>&) { return nullptr; }
void Navigator::forget(int) {}
}  // namespace tavrune
