#pragma once
// The window road of the start: the application object, error reports in dialogs, the single
// instance rule, the main window and its event loop, and what follows its close (the language
// catalogue released, the restart after a language change). The command-line export never comes
// here.
#include <string>
#include <vector>

// argc and argv as main() got them. Returns the process's exit status: 0, or 1 after the user
// chose to quit from an error report (settings are then not saved).
int runWindow(int argc, char** argv);

// The arguments the restarted program gets: "-RESTART" and this process's id, for which the new
// process waits before it shows its window.
std::vector<std::string> restartArguments(long processId);

// Qt's own texts (standard buttons, the font and file dialogs) in the program's language, from the
// system's Qt translations; German ones for German. False when none could be loaded (they stay
// English).
bool installQtTranslations(int languageId);
