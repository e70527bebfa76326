/*
 * Runs Qt's directory dialog inside trap, with an empty string as the fallback, and returns the
 * chosen path as local file-system bytes.
 */
#include "app/ui/FolderBrowser.h"

#include "foundation/errors/Trap.h"

#include <QFile>
#include <QFileDialog>

std::string chooseFolder(QWidget* owner, const std::string& title, const std::string& startFolder) {
    return trap({.routine = "xBrowse", .module = "z_Filesystem"}, std::string(), [&] {
        const std::string start = startFolder.empty() ? std::string("/") : startFolder;
        const QString chosen = QFileDialog::getExistingDirectory(
            owner, QString::fromStdString(title), QFile::decodeName(QByteArray::fromStdString(start)),
            QFileDialog::ShowDirsOnly);
        // Paths keep their bytes: decodeName/encodeName round-trip names that are not UTF-8.
        return chosen.isEmpty() ? std::string() : QFile::encodeName(chosen).toStdString();
    });
}
