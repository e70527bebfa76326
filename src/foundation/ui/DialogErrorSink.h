#pragma once
// Error reports in the window: the first report opens the error dialog, later ones (also from
// other threads) are added to the open dialog instead of opening another. After the user chose to
// quit, and without a QApplication, reports go to stderr only.
#include "foundation/report/Reporting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

class ErrorDialog;

class DialogErrorSink : public ErrorSink {
public:
    // parent: the window the dialog is centred over and modal to; may be null.
    explicit DialogErrorSink(QWidget* parent = nullptr);
    ~DialogErrorSink() override;

    void showReport(const std::string& report) override;
    void appendReport(const std::string& report) override;

    // true (default): showReport returns when the user closes the dialog. false: it returns at
    // once and the dialog stays open (tests, and reports that arrive from another thread).
    void setBlocking(bool blocking) { m_blocking = blocking; }
    ErrorDialog* openDialog() const { return m_dialog; }

private:
    void show(const QString& report, bool blocking); // on the GUI thread
    void append(const QString& report);              // on the GUI thread

    QObject m_context; // lives on the GUI thread; queued calls die with the sink
    QPointer<QWidget> m_parent;
    QPointer<ErrorDialog> m_dialog;
    QString m_pending; // appended before a dialog exists
    bool m_blocking = true;
};

// Installs a DialogErrorSink for the window and the "Screen: " fact; remove before the window goes.
void installWindowErrorReporting(QWidget* mainWindow);
void removeWindowErrorReporting();

// "<width>x<height>x<colour depth text>" of the primary screen, in device pixels.
std::string screenFactText();
