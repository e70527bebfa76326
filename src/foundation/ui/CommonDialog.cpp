/*
 * Wraps Qt's standard dialogs. Each call configures a dialog from a request or value, runs it
 * through run() and copies the choices back only on acceptance. Each run stores 1 (accepted) or 0
 * in m_apiReturn; takeFileResult sets it back to 0 when no file or no replacement was given. The
 * sixteen custom colours belong to the instance and are exchanged with Qt's shared colour dialog
 * slots around every colour dialog.
 */
#include "foundation/ui/CommonDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>

CommonDialog::CommonDialog() = default;

int CommonDialog::run(QDialog& dialog) {
    // A runner's return value stands in for exec()'s, so a runner returning QDialog::Accepted
    // confirms without showing anything.
    return m_runner ? m_runner(dialog) : dialog.exec();
}

QString CommonDialog::cutAtNull(const QString& text) {
    // Everything from the first NUL character on is dropped; text without a NUL comes back
    // unchanged.
    qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString CommonDialog::fileTitleOf(const QString& path) {
    return QFileInfo(path).fileName();
}

QStringList CommonDialog::nameFilters(const QString& filter) {
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken two at a time. An odd last part with no pattern after it is ignored, and so
    // is an empty filter, which splits into one part.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*"); // every file, with or without a dot
        }
        // A description that already shows its patterns in brackets loses them: Qt reads the
        // patterns from the last brackets.
        qsizetype open = description.lastIndexOf(QLatin1String(" ("));
        // For example, "TXT (*.txt)|*.txt" gives the description "TXT", which is rebuilt as "TXT
        // (*.txt)" from the pattern part. A " (" at position 0 is not cut.
        if (open > 0 && description.endsWith(QLatin1Char(')'))) description.truncate(open);
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

QString CommonDialog::withDefaultSuffix(const QString& path, const QString& ext) {
    if (ext.isEmpty() || path.isEmpty()) return path;
    // The name is what follows the last slash. A path ending in a slash has an empty name and is
    // returned as it is. Only the name is checked: "/tmp/x.d/report" with "txt" becomes
    // "/tmp/x.d/report.txt".
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
    return path + QLatin1Char('.') + ext;
}

static void configureFileDialog(QFileDialog& d, const FileDialogRequest& r) {
    if (!r.title.isEmpty()) d.setWindowTitle(r.title);
    QStringList filters = CommonDialog::nameFilters(r.filter);
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        // filterIndex is 1-based and clamped: 0 or less selects the first filter, and a value past
        // the end selects the last.
        d.selectNameFilter(filters.value(qBound(1, r.filterIndex, int(filters.size())) - 1));
    }
    QString folder = r.initialFolder.isEmpty() ? QDir::homePath() : r.initialFolder;
    QString name = r.fileName;
    // A fileName containing a slash replaces initialFolder with its own absolute folder, and only
    // its last part is preselected.
    if (name.contains(QLatin1Char('/'))) { // a full path: its folder wins
        QFileInfo fi(name);
        folder = fi.absolutePath();
        name = fi.fileName();
    }
    d.setDirectory(folder);
    if (!name.isEmpty()) d.selectFile(name);
    if (!r.defaultExt.isEmpty()) d.setDefaultSuffix(r.defaultExt);
}

std::unique_ptr<QFileDialog> CommonDialog::makeSaveDialog(const FileDialogRequest& request) const {
    auto d = std::make_unique<QFileDialog>(request.owner);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    d->setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    configureFileDialog(*d, request);
    return d;
}

std::unique_ptr<QFileDialog> CommonDialog::makeOpenDialog(const FileDialogRequest& request) const {
    auto d = std::make_unique<QFileDialog>(request.owner);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    // multiSelect wins over fileMustExist: several files can only be chosen from files that exist.
    d->setFileMode(request.multiSelect
                       ? QFileDialog::ExistingFiles
                       : (request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    configureFileDialog(*d, request);
    return d;
}

bool CommonDialog::takeFileResult(QFileDialog& d, FileDialogRequest& r, bool save) {
    QStringList files = d.selectedFiles();
    if (files.isEmpty()) {
        m_apiReturn = 0;
        return false;
    }
    if (save) {
        // Native dialogs may hand back the name as typed.
        QString path = withDefaultSuffix(files.first(), r.defaultExt);
        // Only a name extended here needs its own question, because the dialog itself checked the
        // name it returned. Without overwritePrompt, or when the extended file does not exist, the
        // extended name is taken silently.
        if (path != files.first() && r.overwritePrompt && QFileInfo::exists(path)) {
            auto answer =
                QMessageBox::question(r.owner, d.windowTitle(),
                                      QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                          .arg(QFileInfo(path).fileName()));
            // Any answer but Yes counts as a cancel: lastResult() reads 0 and the request keeps
            // its old values.
            if (answer != QMessageBox::Yes) {
                m_apiReturn = 0;
                return false;
            }
        }
        files.first() = path;
    }
    r.fileNames = files;
    r.fileName = files.first();
    r.fileTitle = fileTitleOf(r.fileName);
    // The chosen filter is written back 1-based. If Qt reports a filter that is not in the list,
    // filterIndex keeps its old value.
    qsizetype index = d.nameFilters().indexOf(d.selectedNameFilter());
    if (index >= 0) r.filterIndex = int(index) + 1;
    return true;
}

bool CommonDialog::askSaveFileName(FileDialogRequest& request) {
    auto d = makeSaveDialog(request);
    m_apiReturn = run(*d) == QDialog::Accepted ? 1 : 0;
    // takeFileResult runs only after acceptance, and it can still return false and set the result
    // to 0.
    return m_apiReturn == 1 && takeFileResult(*d, request, true);
}

bool CommonDialog::askOpenFileName(FileDialogRequest& request) {
    auto d = makeOpenDialog(request);
    m_apiReturn = run(*d) == QDialog::Accepted ? 1 : 0;
    return m_apiReturn == 1 && takeFileResult(*d, request, false);
}

void CommonDialog::fillCustomColors() const {
    // The colours are filled only once per instance, so later edits through setCustomColor or a
    // colour dialog are never overwritten by the palette.
    if (m_customColorsSet) return;
    // The sixteen colour roles of the palette stand in for the system colours 0 to 15.
    QPalette palette = QApplication::palette();
    for (int i = 0; i < 16; ++i)
        m_customColors[i] = palette.color(QPalette::Active, static_cast<QPalette::ColorRole>(i));
    m_customColorsSet = true;
}

QColor CommonDialog::customColor(int index) const {
    // An index outside 0 to 15 gives an invalid QColor.
    if (index < 0 || index > 15) return {};
    fillCustomColors();
    return m_customColors[index];
}

void CommonDialog::setCustomColor(int index, const QColor& colour) {
    if (index < 0 || index > 15) return;
    fillCustomColors();
    m_customColors[index] = colour;
}

bool CommonDialog::chooseColour(QColor& colour, QWidget* owner) {
    fillCustomColors();
    // Qt keeps one set of custom colours for all colour dialogs. This instance's colours are
    // pushed in before the dialog and read back after it, whether or not the user confirmed.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, m_customColors[i]);
    QColorDialog d(colour, owner);
    m_apiReturn = run(d) == QDialog::Accepted ? 1 : 0;
    for (int i = 0; i < 16; ++i)
        m_customColors[i] = QColorDialog::customColor(i);
    if (m_apiReturn != 1) return false;
    colour = d.selectedColor();
    return true;
}

bool CommonDialog::chooseFont(QFont& font, QWidget* owner, int minSize, int maxSize) {
    QFontDialog d(font, owner);
    m_apiReturn = run(d) == QDialog::Accepted ? 1 : 0;
    if (m_apiReturn != 1) return false;
    QFont chosen = d.selectedFont();
    // The limits act only on a font with a point size. A pixel-sized font reports -1 and passes
    // both checks unchanged.
    if (minSize > 0 && chosen.pointSize() > 0 && chosen.pointSize() < minSize) chosen.setPointSize(minSize);
    if (maxSize > 0 && chosen.pointSize() > maxSize) chosen.setPointSize(maxSize);
    font = chosen;
    return true;
}

bool CommonDialog::runPrintDialog(QPrinter& printer, PrintRequest& r) {
    QPrintDialog d(&printer, r.owner);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (!r.disablePageNumbers) options |= QAbstractPrintDialog::PrintPageRange;
    if (!r.disableSelection) options |= QAbstractPrintDialog::PrintSelection;
    options |= QAbstractPrintDialog::PrintCollateCopies;
    if (r.printToFile) options |= QAbstractPrintDialog::PrintToFile;
    d.setOptions(options);
    d.setMinMax(1, 65535);
    // Pages are clamped to 1..65535, the same range given to setMinMax, and fewer than 1 copy
    // becomes 1.
    printer.setFromTo(qBound(1, r.fromPage, 65535), qBound(1, r.toPage, 65535));
    printer.setPrintRange(r.printRange == 1   ? QPrinter::PageRange
                          : r.printRange == 2 ? QPrinter::Selection
                                              : QPrinter::AllPages);
    printer.setCopyCount(qMax(1, r.copies));
    printer.setCollateCopies(r.collate);
    m_apiReturn = run(d) == QDialog::Accepted ? 1 : 0;
    if (m_apiReturn != 1) return false;
    // The range maps back as it went in: 1 for pages, 2 for selection, and 0 for anything else,
    // including the current page.
    r.printRange = printer.printRange() == QPrinter::PageRange   ? 1
                   : printer.printRange() == QPrinter::Selection ? 2
                                                                 : 0;
    r.fromPage = printer.fromPage();
    r.toPage = printer.toPage();
    r.copies = printer.copyCount();
    r.collate = printer.collateCopies();
    return true;
}

bool CommonDialog::runPageSetupDialog(QPrinter& printer, QWidget* owner) {
    QPageSetupDialog d(&printer, owner);
    m_apiReturn = run(d) == QDialog::Accepted ? 1 : 0;
    return m_apiReturn == 1;
}
