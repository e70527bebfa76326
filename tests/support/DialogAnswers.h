#pragma once
// Answers for the dialogs a command opens in a window test, so that none waits for a user.
#include "grid/ui/FontChoice.h"

#include <QApplication>
#include <QFontDialog>
#include <QString>
#include <QTimer>
#include <functional>

// What `act` opened modally: the dialog's object name, else its class name; the dialog is closed
// unanswered. "" when nothing modal opened.
inline QString modalOpenedBy(const std::function<void()>& act) {
    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                   : modal->objectName();
            modal->close();
        }
    });
    act();
    return opened;
}

// While it lives, the grids' font dialog answers OK with this font.
class FontDialogAnswer {
public:
    explicit FontDialogAnswer(const QFont& font) {
        setFontDialogRunner([font](QDialog& dialog) {
            static_cast<QFontDialog&>(dialog).setCurrentFont(font);
            dialog.accept();
            return int(QDialog::Accepted);
        });
    }
    ~FontDialogAnswer() { setFontDialogRunner({}); }
    FontDialogAnswer(const FontDialogAnswer&) = delete;
    FontDialogAnswer& operator=(const FontDialogAnswer&) = delete;
};
