#include "app/ui/StatusPanels.h"

#include "app/ui/ElidedLabel.h"

#include <QHBoxLayout>
#include <QStatusBar>

StatusPanels::StatusPanels(QStatusBar& bar) : QObject(&bar) {
    m_panels = new QWidget;
    m_layout = new QHBoxLayout(m_panels);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    for (ElidedLabel** panel : {&m_panel1, &m_notice, &m_panel2}) {
        *panel = new ElidedLabel;
        (*panel)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        m_layout->addWidget(*panel);
    }
    m_panel1->setObjectName(QStringLiteral("sbrPanel1"));
    m_panel2->setObjectName(QStringLiteral("sbrPanel2"));
    m_notice->setObjectName(QStringLiteral("sbrNotice"));
    m_notice->hide();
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

void StatusPanels::setNotice(const QString& text) {
    m_notice->setText(text);
    showNotice();
}

void StatusPanels::showNotice() {
    m_notice->setVisible(!m_notice->text().isEmpty() && m_notice->text() != m_panel1->text());
}

void StatusPanels::setPanel2Text(const QString& text) {
    m_panel2->setText(text);
}

void StatusPanels::folderRenamed(const std::string& oldPath, const std::string& newPath) {
    const QString shown = m_panel1->text(), old = QString::fromStdString(oldPath);
    if (shown != old && !shown.startsWith(old + QLatin1Char('/'))) return;
    setPanel1Text(QString::fromStdString(newPath) + shown.mid(old.size()));
}
