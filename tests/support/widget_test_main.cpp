// Runs widget tests in one QApplication on the offscreen platform, with the
// number text pinned to the C locale, and the SVG and printing library linked
// rather than loaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "plot/print_svg.h"

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "C.UTF-8");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    tavrune::plot::usePrintSvgFunctions(tavrune_print_svg_functions());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
