#pragma once
// The main bar's commands: what each control of mainBar and of its drop-downs and popup does.
// The window owns one and sends every execute of mainBar here.
#include <string>

class CommandControl;
class MainWindow;
struct Options;

class MainCommands {
public:
    // options: the window's live option values (the scan switches are set here); iniFile: where
    // the language choice goes.
    MainCommands(MainWindow& window, Options& options, std::string iniFile);

    // executeMainCommand: runs the command of a control of mainBar.
    void execute(CommandControl* control);

    // A view button (21 drives, 33 tree, 306 to 309 the lists): flips its mark, unless it is the
    // last view shown; a list's mark clears the other lists' marks; then the panes follow.
    void viewCommand(int id);

    // The language commands store the language; the window then closes and the program restarts.
    void ChangeLanguage(int languageId);
    bool restartOnUnload() const { return m_restartOnUnload; }

    // Opens the program's log with the desktop's viewer; nothing when there is no log yet.
    void showLog();

private:
    MainWindow& m_window;
    Options& m_options;
    std::string m_iniFile;
    bool m_restartOnUnload = false;
};
