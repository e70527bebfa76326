#pragma once
// The program's common dialogs as one thin layer over Qt's: save and open file, colour, font,
// print and page set-up. Each caller makes an instance for the occasion. A dialog's choices come
// back through the request it was given; a cancelled dialog leaves the request as it was.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QDialog;
class QFileDialog;
class QPrinter;
class QWidget;

struct FileDialogRequest {
    QString fileName;      // in: proposed name or path; out: the chosen path (the first one)
    QStringList fileNames; // out: every chosen path (open with multiSelect)
    QString fileTitle;     // out: the chosen file's name without its folder
    QString filter;        // pairs "description|pattern", e.g. "TXT (*.txt)|*.txt|Alle|*.*"
    int filterIndex = 1;   // 1-based; in: offered first, out: chosen
    QString initialFolder; // "" starts in the home folder
    QString title;
    QString defaultExt; // without the dot; appended when the user typed no extension
    QWidget* owner = nullptr;
    bool overwritePrompt = true; // save: ask before replacing a file
    bool fileMustExist = true;   // open
    bool multiSelect = false;    // open
};

struct PrintRequest {
    int printRange = 0; // 0 all, 1 pages, 2 selection
    int fromPage = 1;
    int toPage = 65535;
    int copies = 1;
    bool disablePageNumbers = false;
    bool disableSelection = true;
    bool collate = false;
    bool printToFile = false; // offer printing into a PDF file
    QWidget* owner = nullptr;
};

class CommonDialog {
public:
    CommonDialog();

    int lastResult() const { return m_apiReturn; } // 1 confirmed, 0 cancelled
    int extendedError() const { return m_extendedError; }

    bool askOpenFileName(FileDialogRequest& request);
    bool askSaveFileName(FileDialogRequest& request);
    static QString fileTitleOf(const QString& path);

    bool chooseColour(QColor& colour, QWidget* owner = nullptr);
    QColor customColor(int index) const;
    void setCustomColor(int index, const QColor& colour);

    // minSize / maxSize in points, 0 for no limit; a chosen size outside is brought inside.
    bool chooseFont(QFont& font, QWidget* owner = nullptr, int minSize = 0, int maxSize = 0);

    // On confirmation the printer holds the choice (printer, copies, orientation, paper).
    bool runPrintDialog(QPrinter& printer, PrintRequest& request);
    bool runPageSetupDialog(QPrinter& printer, QWidget* owner = nullptr);

    static QString cutAtNull(const QString& text);

    // "TXT (*.txt)|*.txt|Alle|*.*" -> {"TXT (*.txt)", "Alle (*)"}.
    static QStringList nameFilters(const QString& filter);
    // path with "." + ext appended when its name has no extension.
    static QString withDefaultSuffix(const QString& path, const QString& ext);

    // The configured file dialogs, before they are shown.
    std::unique_ptr<QFileDialog> makeSaveDialog(const FileDialogRequest& request) const;
    std::unique_ptr<QFileDialog> makeOpenDialog(const FileDialogRequest& request) const;

    // How a dialog is run: exec() unless replaced (tests drive dialogs without blocking).
    using Runner = std::function<int(QDialog&)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

private:
    int run(QDialog& dialog);
    bool takeFileResult(QFileDialog& dialog, FileDialogRequest& request, bool save);
    void fillCustomColors() const;

    int m_apiReturn = 0;
    int m_extendedError = 0;
    mutable std::array<QColor, 16> m_customColors; // filled on first use
    mutable bool m_customColorsSet = false;
    Runner m_runner;
};
