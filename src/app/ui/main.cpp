// Entry point. The "-s" export runs without a QApplication, so it needs no display.
#include "app/ProgramStart.h"
#include "app/ui/WindowMain.h"

int main(int argc, char** argv) {
    return Main(argc, argv, [&] { return runWindow(argc, argv); });
}
