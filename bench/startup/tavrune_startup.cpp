// The desktop program's start-up exactly as app/main.cpp runs it (the same
// Program: translations, results folder, every calculator registered, the
// start window opened from the application folder beside this executable),
// ending as soon as the start window is mapped.
#include <QApplication>

#include "app/program.h"
#include "bench/startup/startup_probe.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    StartupProbe probe;
    app.installEventFilter(&probe);
    const tavrune::Program program;
    return QApplication::exec();
}
