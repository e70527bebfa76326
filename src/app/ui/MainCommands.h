#pragma once
// The main bar's commands: what each control of mainBar, of its drop-downs and of its popup does.
// The window owns one and binds mainBar's Execute to it; the commands act through the window's
// pane objects (controllers, pane rules, preview, folder box).
#include <string>

class CommandControl;
class MainWindow;
struct Options;

class MainCommands {
public:
    // options: the window's live option values (the scan switches are set here); iniFile: the
    // settings file (the language choice, the options dialog).
    MainCommands(MainWindow& window, Options& options, std::string iniFile);

    // Runs the command of a control of mainBar.
    void execute(CommandControl* control);

    // A view button (the drive table, the tree, the four lists): flips its mark, unless it is the
    // last view shown; a list's mark clears the other lists' marks; then the panes follow.
    void viewCommand(int id);
    // The bars' icon size and captions from their marks; the drive table's height follows.
    void applyBarIconSize();
    void applyBarIconCaptions();
    // Every grid's font one point larger or smaller (at least 1), or the font chosen in the dialog
    // (started from the tree's) for all of them; the columns are fitted.
    void changeFontSize(bool bigger);
    void changeAllFonts();

    // The language commands store the language; the window then closes and the program restarts.
    void switchLanguage(int languageId);
    bool restartOnUnload() const { return m_restartOnUnload; }

private:
    // The options dialog; afterwards the lists take the stored date format.
    void showOptionsDialog();
    // Opens the program's log with the desktop's viewer; nothing when there is no log yet.
    void showLog();
    // The columns of the tree, the drive table and the lists fitted to their content.
    void fitAllColumns(bool suspendRedraw);

    MainWindow& m_window;
    Options& m_options;
    std::string m_iniFile;
    bool m_restartOnUnload = false;
};
