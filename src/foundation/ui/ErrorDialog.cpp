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
    setWindowTitle(QString::fromUtf8(AppTitle()));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_lblEinleitung = new QLabel(this);
    m_lblEinleitung->setObjectName(QStringLiteral("lblEinleitung"));
    m_lblEinleitung->setWordWrap(true);
    m_lblEinleitung->setText(qs(TL(447,
                                   "Ein unerwarteter Fehler ist aufgetreten und wurde von der Anwendung "
                                   "abgefangen. Senden Sie uns bitte den Fehlerreport an die Emailadresse "
                                   "'%1', damit der Fehler analysiert und behoben werden kann.",
                                   {SupportAddress()})));

    m_txtInfo = new QPlainTextEdit(this);
    m_txtInfo->setObjectName(QStringLiteral("txtInfo"));
    m_txtInfo->setReadOnly(true);
    m_txtInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtInfo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto makeButton = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->installEventFilter(this);
        return b;
    };
    m_cmdWeiter = makeButton("cmdWeiter", qs(TL(4605, "Weiter")));
    m_cmdBeenden = makeButton("cmdBeenden", qs(TL(3557, "Beenden")));
    m_cmdDrucken = makeButton("cmdDrucken", qs(TL(3541, "Drucken")));
    m_cmdSpeichern = makeButton("cmdSpeichern", qs(TL(3537, "Speichern")));
    m_cmdEmail = makeButton("cmdEmail", qs(TL(4606, "E-Mail")));
    m_cmdWeiter->setDefault(true);

    m_help.insert(m_cmdDrucken, qs(TL(448, "Hiermit können Sie den Fehlerreport ausdrucken.")));
    m_help.insert(m_cmdEmail,
                  qs(TL(449, "Hiermit wird Ihr Emailprogramm aufgerufen und eine neue Email geöffnet.")));
    m_help.insert(m_cmdWeiter,
                  qs(TL(450, "Das Fortsetzen der Anwendung kann unter Umständen zu "
                             "unvorhersehbaren Problemen und weiteren Fehlermeldungen führen.")));
    m_help.insert(m_cmdBeenden, qs(TL(451, "Hiermit wird die Anwendung beendet. Es können unter Umständen "
                                           "weitere Fehlermeldungen auftreten.")));
    m_help.insert(m_cmdSpeichern, qs(TL(3007, "Hiermit wird der Fehlerreport in eine Datei gespeichert.")));

    m_txtHelp = new QPlainTextEdit(this);
    m_txtHelp->setObjectName(QStringLiteral("txtHelp"));
    m_txtHelp->setReadOnly(true);
    m_txtHelp->setFocusPolicy(Qt::NoFocus);
    m_txtHelp->setFixedHeight(m_txtHelp->fontMetrics().lineSpacing() * 3 + 12);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_cmdWeiter, m_cmdBeenden, m_cmdDrucken, m_cmdSpeichern, m_cmdEmail})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblEinleitung);
    layout->addWidget(m_txtInfo, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_txtHelp);
    resize(720, 520);

    connect(m_cmdWeiter, &QPushButton::clicked, this, &ErrorDialog::continueClicked);
    connect(m_cmdBeenden, &QPushButton::clicked, this, &ErrorDialog::quitClicked);
    connect(m_cmdDrucken, &QPushButton::clicked, this, &ErrorDialog::printClicked);
    connect(m_cmdSpeichern, &QPushButton::clicked, this, &ErrorDialog::saveClicked);
    connect(m_cmdEmail, &QPushButton::clicked, this, &ErrorDialog::emailClicked);
}

void ErrorDialog::setReport(const QString& report) {
    m_txtInfo->setPlainText(report);
}

void ErrorDialog::appendReport(const QString& report) {
    m_txtInfo->setPlainText(
        qs(appendedReportText(m_txtInfo->toPlainText().toStdString(), report.toStdString())));
    m_txtInfo->verticalScrollBar()->setValue(m_txtInfo->verticalScrollBar()->maximum());
}

QString ErrorDialog::report() const {
    return m_txtInfo->toPlainText();
}

void ErrorDialog::CopyReportToClipboard() {
    if (QClipboard* cb = QGuiApplication::clipboard()) {
        cb->clear();
        cb->setText(m_txtInfo->toPlainText());
    }
}

void ErrorDialog::inform(const QString& title, const QString& text) {
    if (m_inform)
        m_inform(title, text);
    else
        QMessageBox::information(this, title, text);
}

void ErrorDialog::continueClicked() {
    CopyReportToClipboard();
    accept();
}

void ErrorDialog::reject() {
    continueClicked();
}

void ErrorDialog::quitClicked() {
    CopyReportToClipboard();
    if (m_quit) {
        m_quit();
    } else {
        requestQuitAfterError();
        QCoreApplication::exit(1);
    }
    done(QDialog::Rejected);
}

void ErrorDialog::printClicked() {
    QPrinter printer;
    CommonDialog dialog;
    PrintRequest request;
    request.owner = this;
    if (!dialog.VBPrintDlg(printer, request)) return;
    m_txtInfo->print(&printer);
}

void ErrorDialog::saveClicked() {
    SavedReport saved = saveErrorReportFile(DataPath(), m_txtInfo->toPlainText().toStdString());
    inform(windowTitle(), qs(saved.path.empty() ? saved.error : saved.path));
}

void ErrorDialog::emailClicked() {
    CopyReportToClipboard();
    std::string hint =
        TL(3005, "Bitte die Fehlerinformationen aus der Zwischenablage mit der Tastenkombination "
                 "STRG+V oder per Kontextmenü der rechten Maustaste in die neue Email einfügen.");
    std::string link = errorMailLink(SupportAddress(), AppTitle(), AppVersion(), "*** " + hint + " ***\n\n");
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(link)));
    inform(qs(TL(3006, "WICHTIGER HINWEIS")), qs(hint));
}

bool ErrorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        auto it = m_help.constFind(watched);
        if (it != m_help.constEnd()) m_txtHelp->setPlainText(*it);
    }
    return QDialog::eventFilter(watched, event);
}

void ErrorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect area = s->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}
