// Entry point. The "-s" export runs without a QApplication, so it needs no display.
#include "foundation/DataFolders.h"
#include "foundation/ProgramGlobals.h"

#include <QApplication>
#include <QLabel>
#include <clocale>
#include <cstring>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    DataFolders folders = resolveDataFolders(executableFolder());
    createDataFolders(folders);
    setDataFolders(folders);

    if (argc > 1 && std::strncmp(argv[1], "-s", 2) == 0) return 1; // headless export: comes with the scan

    QApplication app(argc, argv);
    QLabel label("Quolmar");
    label.show();
    return app.exec();
}
