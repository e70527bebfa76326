#include "foundation/ui/DialogErrorSink.h"

#include "foundation/report/ErrorReportBuilder.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/report/Reporting.h"
#include "foundation/ui/ErrorDialog.h"
#include "foundation/ui/PictureZoom.h"

#include <QApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

bool onGuiThread() {
    return qApp && QThread::currentThread() == qApp->thread();
}

void toStderr(const std::string& report) {
    std::fputs((report + "\n\n").c_str(), stderr);
}

} // namespace

DialogErrorSink::DialogErrorSink(QWidget* parent) : m_parent(parent) {}

DialogErrorSink::~DialogErrorSink() {
    delete m_dialog.data();
}

void DialogErrorSink::showReport(const std::string& report) {
    if (!qApp || quitRequestedAfterError()) {
        toStderr(report);
        return;
    }
    QString text = QString::fromStdString(report);
    if (onGuiThread()) {
        show(text, m_blocking);
        return;
    }
    // Another thread does not wait for the user: the dialog opens on the GUI thread.
    QMetaObject::invokeMethod(
        &m_context, [this, text] { show(text, false); }, Qt::QueuedConnection);
}

void DialogErrorSink::appendReport(const std::string& report) {
    if (!qApp || quitRequestedAfterError()) {
        toStderr(report);
        return;
    }
    QString text = QString::fromStdString(report);
    if (onGuiThread())
        append(text);
    else
        QMetaObject::invokeMethod(
            &m_context, [this, text] { append(text); }, Qt::QueuedConnection);
}

void DialogErrorSink::append(const QString& report) {
    if (m_dialog)
        m_dialog->appendReport(report);
    else
        m_pending = QString::fromStdString(appendedReportText(m_pending.toStdString(), report.toStdString()));
}

void DialogErrorSink::show(const QString& report, bool blocking) {
    if (quitRequestedAfterError()) {
        toStderr(report.toStdString());
        return;
    }
    if (m_dialog) { // one dialog at a time
        m_dialog->appendReport(report);
        return;
    }
    auto* dialog = new ErrorDialog(m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, !blocking);
    dialog->setReport(report);
    if (!m_pending.isEmpty()) {
        dialog->appendReport(m_pending);
        m_pending.clear();
    }
    m_dialog = dialog;
    if (blocking) {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->exec();
        delete dialog; // m_dialog clears itself
    } else {
        dialog->show();
    }
}

namespace {
constexpr int kCrashReportRefreshMs = 60 * 1000;

// The window's error reporting, one per program. Installed and removed on the GUI thread; the
// screen text is read by any thread that builds a report, under screenMutex.
struct WindowReporting {
    std::unique_ptr<DialogErrorSink> sink;
    std::mutex screenMutex;
    std::string screenText; // last value read on the GUI thread
    // The crash report keeps the screen, the language and the clock's offset from its last refresh;
    // this keeps them current while the window is idle (the logs refresh them too).
    std::unique_ptr<QTimer> crashReportTimer;
};
WindowReporting g_window;
} // namespace

std::string screenFactText() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {};
    QSize pixels = s->size() * s->devicePixelRatio();
    return std::to_string(pixels.width()) + "x" + std::to_string(pixels.height()) + "x" +
           screenColorDepthText();
}

void installWindowErrorReporting(QWidget* mainWindow) {
    g_window.sink = std::make_unique<DialogErrorSink>(mainWindow);
    setErrorSink(g_window.sink.get());
    {
        std::lock_guard lock(g_window.screenMutex);
        g_window.screenText = screenFactText();
    }
    // Screens are read on the GUI thread only; other threads get the last value read.
    setReportScreenProvider([] {
        std::lock_guard lock(g_window.screenMutex);
        if (onGuiThread()) g_window.screenText = screenFactText();
        return g_window.screenText;
    });
    if (!g_window.crashReportTimer) {
        g_window.crashReportTimer = std::make_unique<QTimer>();
        g_window.crashReportTimer->setInterval(kCrashReportRefreshMs);
        QObject::connect(g_window.crashReportTimer.get(), &QTimer::timeout, [] { refreshCrashReport(); });
        g_window.crashReportTimer->start();
    }
    refreshCrashReport(); // the screen is known now
}

void removeWindowErrorReporting() {
    g_window.crashReportTimer.reset();
    setErrorSink(nullptr);
    setReportScreenProvider(nullptr);
    g_window.sink.reset();
}
