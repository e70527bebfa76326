#pragma once
// The dialog that lets the user pick the application to open a file with, when the desktop has no
// chooser of its own (no portal).
#include "foundation/ui/DesktopServices.h"

#include <QDialog>

class QListWidget;

class ApplicationChooser : public QDialog {
    Q_OBJECT
public:
    ApplicationChooser(const QString& fileName, const std::vector<ApplicationChoice>& choices,
                       QWidget* parent = nullptr);
    // The row chosen, -1 when none.
    int chosenIndex() const;

private:
    QListWidget* m_list;
};
