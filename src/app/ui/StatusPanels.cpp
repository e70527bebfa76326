#include "app/ui/StatusPanels.h"

#include "app/ui/ElidedLabel.h"
#include "foundation/errors/ErrorText.h"
#include "foundation/files/FileOperations.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/Translation.h"
#include "scan/ScanSession.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QSizePolicy>
#include <QStatusBar>

#include <algorithm>

namespace {

// The size grip is for the mouse alone; a screen reader would read it as an unknown object.
class HiddenGrip : public QAccessibleWidget {
public:
    explicit HiddenGrip(QWidget* grip) : QAccessibleWidget(grip, QAccessible::Grip) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

// What assistive technology sees of the status bar's parts: the row that holds the panels is a
// named group, not a filler; the size grip is not there.
QAccessibleInterface* statusBarAccessibleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("QWidget") && object->objectName() == QLatin1String("sbrPanels"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1String("QSizeGrip")) return new HiddenGrip(widget);
    return nullptr;
}

} // namespace

StatusPanels::StatusPanels(QStatusBar& bar) : QObject(&bar) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(statusBarAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    m_panels = new QWidget;
    m_panels->setObjectName(QStringLiteral("sbrPanels"));
    m_panels->setAccessibleName(QString::fromStdString(TL(5226, "Statusanzeigen")));
    m_layout = new QHBoxLayout(m_panels);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    for (ElidedLabel** panel : {&m_panel1, &m_notice, &m_panel2, &m_logFailures}) {
        *panel = new ElidedLabel;
        (*panel)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        m_layout->addWidget(*panel);
    }
    m_panel1->setObjectName(QStringLiteral("sbrPanel1"));
    m_panel2->setObjectName(QStringLiteral("sbrPanel2"));
    m_notice->setObjectName(QStringLiteral("sbrNotice"));
    m_logFailures->setObjectName(QStringLiteral("sbrLogFailures"));
    m_notice->hide();
    m_logFailures->hide();
    // Its share of the bar is set by shareWithLogFailures.
    m_logFailures->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_layout->setStretch(2, 1);
    bar.addWidget(m_panels, 1);
}

void StatusPanels::setMode(Panel1Mode mode) {
    m_mode = mode;
    switch (mode) {
    case Panel1Mode::TreeWidth:
        m_panel2->show();
        m_layout->setStretch(0, 0);
        followTree();
        break;
    case Panel1Mode::Contents:
        m_panel2->show();
        m_layout->setStretch(0, 0);
        fitPanel1ToText();
        break;
    case Panel1Mode::Spring:
        m_panel2->hide();
        m_panel1->setMinimumWidth(0);
        m_panel1->setMaximumWidth(QWIDGETSIZE_MAX);
        m_layout->setStretch(0, 1);
        break;
    }
    shareWithLogFailures();
}

void StatusPanels::shareWithLogFailures() {
    // Until a log fails, panel 2 takes the rest of the bar (panel 1 during a run). Then the log
    // failures share it: beside panel 2 in proportion to the two texts' widths, during a run half
    // and half with panel 1, so that each keeps a part of the room however narrow the bar.
    const bool said = !m_logFailures->text().isEmpty();
    const bool running = m_mode == Panel1Mode::Spring;
    const auto policy = [](bool shared) { return shared ? QSizePolicy::Ignored : QSizePolicy::Preferred; };
    m_panel1->setSizePolicy(policy(said && running), QSizePolicy::Preferred);
    m_panel2->setSizePolicy(policy(said && !running), QSizePolicy::Preferred);
    const auto width = [](const ElidedLabel* panel) { return std::max(1, panel->sizeHint().width()); };
    m_layout->setStretch(2, said && !running ? width(m_panel2) : 1);
    m_layout->setStretch(3, running ? 1 : width(m_logFailures));
}

void StatusPanels::followTree() {
    if (m_mode == Panel1Mode::TreeWidth && m_tree) m_panel1->setFixedWidth(m_tree->width());
}

void StatusPanels::fitPanel1ToText() {
    // As wide as its text, never wider; narrower when the bar has less room (the text is elided).
    m_panel1->setMinimumWidth(0);
    m_panel1->setMaximumWidth(m_panel1->sizeHint().width());
}

QString StatusPanels::text(int panel) const {
    const ElidedLabel* l = this->panel(panel);
    return l ? l->text() : QString();
}

ElidedLabel* StatusPanels::panel(int panel) const {
    return panel == 1 ? m_panel1 : panel == 2 ? m_panel2 : nullptr;
}

void StatusPanels::setPanel1Text(const QString& text) {
    m_panel1->setText(text);
    if (m_mode == Panel1Mode::Contents) fitPanel1ToText();
    showNotice();
}

void StatusPanels::setFiguresIncomplete(bool on) {
    m_figuresIncomplete = on;
    sayNotice();
}

void StatusPanels::setRunNotes(const RunNotes& notes) {
    m_runNotes = notes;
    sayNotice();
}

void StatusPanels::sayNotice() {
    std::string said;
    auto add = [&](const std::string& text) { said += (said.empty() ? "" : "  ") + text; };
    if (m_figuresIncomplete) add(stoppedScanText());
    if (m_runNotes.unreadableFolders > 0)
        add(TL(5220, "Nicht lesbare Ordner: %1 (sie zählen als leer)", {m_runNotes.unreadableFolders}));
    if (!m_runNotes.missingFolders.empty()) {
        std::string folders;
        for (const std::string& f : m_runNotes.missingFolders)
            folders += (folders.empty() ? "" : ", ") + f;
        add(TL(5221, "Ordner nicht gefunden: %1", {folders}));
    }
    m_notice->setText(QString::fromStdString(said));
    showNotice();
}

void StatusPanels::showNotice() {
    m_notice->setVisible(!m_notice->text().isEmpty() && m_notice->text() != m_panel1->text());
}

void StatusPanels::setPanel2Text(const QString& text) {
    m_panel2->setText(text);
    if (!m_logFailures->text().isEmpty()) shareWithLogFailures();
}

void StatusPanels::addLogFailure(const LogFailure& failure) {
    // The log by its name and the system's text alone: the panel has room for little more.
    const std::string why =
        failure.error != 0 ? systemErrorText(false, failure.error) : TL(5281, "keine gewöhnliche Datei");
    const QString said = QString::fromStdString(TL(5280, "%1 konnte nicht geschrieben werden: %2",
                                                   {std::string(lastPathComponent(failure.path)), why}));
    const QString before = m_logFailures->text();
    m_logFailures->setText(before.isEmpty() ? said : before + QStringLiteral("  ") + said);
    m_logFailures->show();
    shareWithLogFailures();
}

void StatusPanels::folderRenamed(const std::string& oldPath, const std::string& newPath) {
    const QString shown = m_panel1->text(), old = QString::fromStdString(oldPath);
    if (shown != old && !shown.startsWith(old + QLatin1Char('/'))) return;
    setPanel1Text(QString::fromStdString(newPath) + shown.mid(old.size()));
}
