// The desktop program: its application object, the program (app/program.h)
// and the event loop.
#include <QApplication>

#include "app/program.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const tavrune::Program program;
    return QApplication::exec();
}
