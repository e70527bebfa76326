#pragma once
// The dialog that shows an error report: the report in a read-only box and five buttons
// (continue, quit, print, save, e-mail); a help box explains the button under the pointer.
// Continue and quit put the report on the clipboard first.
#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class ErrorDialog : public QDialog {
    Q_OBJECT
public:
    explicit ErrorDialog(QWidget* parent = nullptr);

    void setReport(const QString& report);
    // A later report, below the one shown.
    void appendReport(const QString& report);
    QString report() const;

    void copyReportToClipboard();

    // Message boxes go through this (title, text); tests replace it so nothing blocks.
    using InformationHook = std::function<void(const QString& title, const QString& text)>;
    void setInformationHook(InformationHook hook) { m_inform = std::move(hook); }
    // What quit does after the clipboard; by default: mark the program as ending after an error
    // and leave the event loops with exit code 1.
    void setQuitHook(std::function<void()> hook) { m_quit = std::move(hook); }

    void reject() override; // closing the window is continuing

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void continueClicked();
    void quitClicked();
    void printClicked();
    void saveClicked();
    void emailClicked();
    void inform(const QString& title, const QString& text);

    QLabel* m_intro;
    QPlainTextEdit* m_reportBox;
    QPlainTextEdit* m_helpBox;
    QPushButton* m_continueButton;
    QPushButton* m_quitButton;
    QPushButton* m_printButton;
    QPushButton* m_saveButton;
    QPushButton* m_emailButton;
    QHash<QObject*, QString> m_help; // hover help by button
    InformationHook m_inform;
    std::function<void()> m_quit;
};
