// Entry point. The program holds only the core: the "-s" export runs here without any window
// library, and the window road opens the window's library from the program's folder.
#include "app/ProgramStart.h"
#include "app/WindowLibrary.h"
#include "foundation/files/DataFolders.h"

int main(int argc, char** argv) {
    return runProgram(argc, argv, [&] { return runWindowLibrary(executableFolder(), argc, argv); });
}
