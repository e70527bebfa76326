#pragma once
// The window lives in its own library beside the program, so the command-line export never loads
// the window's libraries: the program opens it only on the window road.
#include <string>

// The library's file name, in the program's folder.
inline constexpr const char* kWindowLibraryName = "libquolmar_window.so";
// Its entry point, int quolmarRunWindow(int argc, char** argv): argc and argv as main() got them,
// the window road's exit status back.
inline constexpr const char* kWindowEntryName = "quolmarRunWindow";
using WindowEntry = int (*)(int, char**);

// Opens the window library in folder (with "/" at the end) and runs its entry point. When the
// library is missing or unusable, one line on the error output says why and the status is 1.
int runWindowLibrary(const std::string& folder, int argc, char** argv);
