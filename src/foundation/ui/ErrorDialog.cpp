/*
 * Builds the window that shows an error report: an intro label, a read-only fixed-font report box,
 * five buttons and a help box that shows the text kept for whichever button the pointer enters,
 * which the event filter catches. setReport replaces the report; appendReport joins a later one
 * through appendedReportText and scrolls to the end. Continue, closing the window and quit all put
 * the report on the clipboard first; quit then runs its hook or marks the program as ending and
 * leaves the event loops with code 1. Save and e-mail answer through inform, so a hook can replace
 * their message boxes, and each show centres the dialog on its screen.
 */
#include "foundation/ui/ErrorDialog.h"

#include "foundation/desktop/SystemFacts.h"
#include "foundation/report/ErrorReportBuilder.h"
#include "foundation/report/ErrorReportFile.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/CommonDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

ErrorDialog::ErrorDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFehler"));
    setWindowTitle(QString::fromUtf8(appTitle()));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_intro = new QLabel(this);
    m_intro->setObjectName(QStringLiteral("lblEinleitung"));
    m_intro->setWordWrap(true);
    // The support address fills the text's %1.
    m_intro->setText(qs(TL(447,
                           "Ein unerwarteter Fehler ist aufgetreten und wurde von der Anwendung "
                           "abgefangen. Senden Sie uns bitte den Fehlerreport an die Emailadresse "
                           "'%1', damit der Fehler analysiert und behoben werden kann.",
                           {supportAddress()})));

    m_reportBox = new QPlainTextEdit(this);
    m_reportBox->setObjectName(QStringLiteral("txtInfo"));
    m_reportBox->setReadOnly(true);
    m_reportBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_reportBox->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // Every button gets setAutoDefault(false), so only the continue button, made default below,
    // answers Enter; each also has this dialog as event filter, which is how eventFilter sees the
    // pointer entering it.
    auto makeButton = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->installEventFilter(this);
        return b;
    };
    m_continueButton = makeButton("cmdWeiter", qs(TL(4605, "Weiter")));
    m_quitButton = makeButton("cmdBeenden", qs(TL(3557, "Beenden")));
    m_printButton = makeButton("cmdDrucken", qs(TL(3541, "Drucken")));
    m_saveButton = makeButton("cmdSpeichern", qs(TL(3537, "Speichern")));
    m_emailButton = makeButton("cmdEmail", qs(TL(4606, "E-Mail")));
    m_continueButton->setDefault(true);

    // Keyed by the button object itself, so eventFilter can look up the watched object directly.
    m_help.insert(m_printButton, qs(TL(448, "Hiermit können Sie den Fehlerreport ausdrucken.")));
    m_help.insert(m_emailButton,
                  qs(TL(449, "Hiermit wird Ihr Emailprogramm aufgerufen und eine neue Email geöffnet.")));
    m_help.insert(m_continueButton,
                  qs(TL(450, "Das Fortsetzen der Anwendung kann unter Umständen zu "
                             "unvorhersehbaren Problemen und weiteren Fehlermeldungen führen.")));
    m_help.insert(m_quitButton, qs(TL(451, "Hiermit wird die Anwendung beendet. Es können unter Umständen "
                                           "weitere Fehlermeldungen auftreten.")));
    m_help.insert(m_saveButton, qs(TL(3007, "Hiermit wird der Fehlerreport in eine Datei gespeichert.")));

    m_helpBox = new QPlainTextEdit(this);
    m_helpBox->setObjectName(QStringLiteral("txtHelp"));
    m_helpBox->setReadOnly(true);
    m_helpBox->setFocusPolicy(Qt::NoFocus);
    // Three text lines plus 12 pixels of margin; with a line spacing of 16 the box is 60 pixels
    // high.
    m_helpBox->setFixedHeight(m_helpBox->fontMetrics().lineSpacing() * 3 + 12);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_continueButton, m_quitButton, m_printButton, m_saveButton, m_emailButton})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_intro);
    // Stretch 1: the report box takes all extra height when the dialog grows; the other rows keep
    // their size.
    layout->addWidget(m_reportBox, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_helpBox);
    resize(720, 520);

    connect(m_continueButton, &QPushButton::clicked, this, &ErrorDialog::continueClicked);
    connect(m_quitButton, &QPushButton::clicked, this, &ErrorDialog::quitClicked);
    connect(m_printButton, &QPushButton::clicked, this, &ErrorDialog::printClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &ErrorDialog::saveClicked);
    connect(m_emailButton, &QPushButton::clicked, this, &ErrorDialog::emailClicked);
}

void ErrorDialog::setReport(const QString& report) {
    m_reportBox->setPlainText(report);
}

// The whole text is rebuilt through appendedReportText rather than appended in place, so both
// reports follow its joining rule; the scroll to the maximum then shows the newest report.
void ErrorDialog::appendReport(const QString& report) {
    m_reportBox->setPlainText(
        qs(appendedReportText(m_reportBox->toPlainText().toStdString(), report.toStdString())));
    m_reportBox->verticalScrollBar()->setValue(m_reportBox->verticalScrollBar()->maximum());
}

QString ErrorDialog::report() const {
    return m_reportBox->toPlainText();
}

// Does nothing when there is no clipboard; clearing first leaves no older clipboard content next
// to the new text.
void ErrorDialog::copyReportToClipboard() {
    if (QClipboard* cb = QGuiApplication::clipboard()) {
        cb->clear();
        cb->setText(m_reportBox->toPlainText());
    }
}

// Without a hook this opens a modal message box over the dialog.
void ErrorDialog::inform(const QString& title, const QString& text) {
    if (m_inform)
        m_inform(title, text);
    else
        QMessageBox::information(this, title, text);
}

void ErrorDialog::continueClicked() {
    copyReportToClipboard();
    accept();
}

// Escape and the window's close button both end in reject, so they behave exactly like Continue:
// the report is copied and the dialog accepted.
void ErrorDialog::reject() {
    continueClicked();
}

// The dialog ends through done rather than reject, because reject would run continueClicked and
// accept it instead.
void ErrorDialog::quitClicked() {
    copyReportToClipboard();
    if (m_quit) {
        m_quit();
    } else {
        requestQuitAfterError();
        // Marked before exiting, so reports that come in while the program ends can be sent
        // elsewhere instead of opening another dialog.
        QCoreApplication::exit(1);
    }
    done(QDialog::Rejected);
}

// The print dialog is owned by this window; when the user cancels it, nothing is printed.
void ErrorDialog::printClicked() {
    QPrinter printer;
    CommonDialog dialog;
    PrintRequest request;
    request.owner = this;
    if (!dialog.runPrintDialog(printer, request)) return;
    m_reportBox->print(&printer);
}

// An empty path in the result means saving failed; the user then sees the error text instead of
// the file path.
void ErrorDialog::saveClicked() {
    SavedReport saved = saveErrorReportFile(dataFolderPath(), m_reportBox->toPlainText().toStdString());
    inform(windowTitle(), qs(saved.path.empty() ? saved.error : saved.path));
}

// The report goes to the clipboard first because the mail link carries only the hint, framed by
// stars, above an empty body; the hint is then shown again in a message box.
void ErrorDialog::emailClicked() {
    copyReportToClipboard();
    std::string hint =
        TL(3005, "Bitte die Fehlerinformationen aus der Zwischenablage mit der Tastenkombination "
                 "STRG+V oder per Kontextmenü der rechten Maustaste in die neue Email einfügen.");
    std::string link = errorMailLink(supportAddress(), appTitle(), appVersion(), "*** " + hint + " ***\n\n");
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(link)));
    inform(qs(TL(3006, "WICHTIGER HINWEIS")), qs(hint));
}

// Only Enter events are looked at, and the event is always passed on, so the buttons still get it.
bool ErrorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        auto it = m_help.constFind(watched);
        if (it != m_help.constEnd()) m_helpBox->setPlainText(*it);
    }
    return QDialog::eventFilter(watched, event);
}

// Centres on the screen's available area after the base class shows it; with an area of 1920x1080
// at 0,0 and the 720x520 size set above, the dialog moves to 600,280.
void ErrorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect area = s->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}
