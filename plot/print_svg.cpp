#include "plot/print_svg.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace tavrune::plot {

namespace {

const PrintSvgFunctions* given = nullptr;

}  // namespace

QStringList printSvgFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {program, QDir(program).filePath(QStringLiteral(TAVRUNE_PRINT_SVG_DIR))};
}

const PrintSvgFunctions* loadPrintSvgFunctions(const QStringList& folders, std::string* error) {
    using Entry = const PrintSvgFunctions* (*)();
    QString reasons;
    for (const QString& folder : folders) {
        // QLibrary adds the platform's prefix and suffix (libtavrune_print_svg.so).
        QLibrary library(QDir(folder).filePath(QStringLiteral("tavrune_print_svg")));
        // A loaded library stays loaded when `library` goes: the functions
        // remain valid for the rest of the program.
        const auto entry = reinterpret_cast<Entry>(library.resolve("tavrune_print_svg_functions"));
        if (entry != nullptr) {
            if (const PrintSvgFunctions* functions = entry()) return functions;
        }
        reasons += QStringLiteral("\n") + library.errorString();
    }
    if (error != nullptr) {
        *error = "找不到 SVG 和打印的程序库 tavrune_print_svg" + reasons.toStdString();
    }
    return nullptr;
}

const PrintSvgFunctions* printSvgFunctions(std::string* error) {
    if (given != nullptr) return given;
    static std::string failure;
    static const PrintSvgFunctions* const loaded =
        loadPrintSvgFunctions(printSvgFolders(), &failure);
    if (loaded == nullptr && error != nullptr) *error = failure;
    return loaded;
}

void usePrintSvgFunctions(const PrintSvgFunctions* functions) {
    given = functions;
}

}  // namespace tavrune::plot
