#include "app/ui/StatusPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>

StatusPanels::StatusPanels(QStatusBar& bar) : QObject(&bar) {
    m_panels = new QWidget;
    m_layout = new QHBoxLayout(m_panels);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    for (QLabel** panel : {&m_panel1, &m_panel2}) {
        *panel = new QLabel;
        (*panel)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        (*panel)->setTextFormat(Qt::PlainText);
        (*panel)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_layout->addWidget(*panel);
    }
    m_panel1->setObjectName(QStringLiteral("sbrPanel1"));
    m_panel2->setObjectName(QStringLiteral("sbrPanel2"));
    m_layout->setStretch(1, 1);
    bar.addWidget(m_panels, 1);
}

void StatusPanels::setMode(Panel1Mode mode) {
    m_mode = mode;
    switch (mode) {
    case Panel1Mode::TreeWidth:
        m_panel2->show();
        m_layout->setStretch(0, 0);
        m_panel1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        followTree();
        break;
    case Panel1Mode::Contents:
        m_panel2->show();
        m_layout->setStretch(0, 0);
        m_panel1->setMinimumWidth(0);
        m_panel1->setMaximumWidth(QWIDGETSIZE_MAX);
        m_panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        break;
    case Panel1Mode::Spring:
        m_panel2->hide();
        m_panel1->setMinimumWidth(0);
        m_panel1->setMaximumWidth(QWIDGETSIZE_MAX);
        m_panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_layout->setStretch(0, 1);
        break;
    }
}

void StatusPanels::followTree() {
    if (m_mode == Panel1Mode::TreeWidth && m_tree) m_panel1->setFixedWidth(m_tree->width());
}

QString StatusPanels::text(int panel) const {
    const QLabel* l = this->panel(panel);
    return l ? l->text() : QString();
}

QLabel* StatusPanels::panel(int panel) const {
    return panel == 1 ? m_panel1 : panel == 2 ? m_panel2 : nullptr;
}

void StatusPanels::setPanel1Text(const QString& text) {
    m_panel1->setText(text);
}

void StatusPanels::setPanel2Text(const QString& text) {
    m_panel2->setText(text);
}
