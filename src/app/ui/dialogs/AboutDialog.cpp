/*
 * Implements the about box and the self-drawn donation button it uses. The constructor creates the
 * labels, two donation buttons, the OK button and a logo, and arranges them in nested layouts. It
 * then fills in the language-dependent texts inside a trap block. Two labels act as links: this
 * dialog filters their mouse events and opens the matching address through openWebPage. Both
 * donation buttons open the same donation address, and only one of them stays visible, depending
 * on the current language.
 */
#include "app/ui/dialogs/AboutDialog.h"

#include "app/ProductPages.h"
#include "app/ProgramStart.h"
#include "foundation/errors/Trap.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/DesktopServices.h"
#include "foundation/ui/TranslateForm.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Module name passed to every trap call in this file, alongside the routine name.
constexpr std::string_view kModule = "frmInfo";
// Indexes of the labels that act as links: 2 shows the homepage address and 11 reads "Forum". Both
// get the link colour, a hand cursor and this dialog's event filter.
constexpr int kLinkLabels[] = {2, 11};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The address is copied into shown before openWebAddress receives it, so the message names it
// exactly as the caller passed it. On success the result is true. Otherwise the user is told, with
// parent owning the message, and false is returned.
bool openWebPage(std::string address, QWidget* parent) {
    const std::string shown = address;
    if (openWebAddress(address)) return true;
    desktopBackend().inform(
        qs(TL(4602, "Die Adresse '%1' konnte nicht geöffnet werden: Es ist kein Webbrowser eingerichtet.",
              {shown})),
        parent);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Donation button

DonationButton::DonationButton(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
}

// The height is two text lines plus 8 pixels, measured in the bold font the caption is painted
// with. For example, a 16-pixel line gives a button 40 high and the caption width plus 80 wide.
QSize DonationButton::sizeHint() const {
    QFont bold = font(); // the caption is painted bold
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int height = fm.height() * 2 + 8;
    // The heart takes 1.2 heights of the rounded end, the caption's right end 0.4 plus a margin.
    return {fm.horizontalAdvance(text()) + height * 2, height};
}

// Equal to sizeHint, so a layout never squeezes the heart into the caption.
QSize DonationButton::minimumSizeHint() const {
    return sizeHint();
}

void DonationButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the 1-pixel outline of the rounded rectangle is not clipped at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Hover or keyboard focus selects the lighter pair of gradient colours.
    const bool lit = underMouse() || hasFocus();
    // A gold button with a red heart before the caption.
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, lit ? QColor(255, 224, 120) : QColor(255, 212, 90));
    fill.setColorAt(1, lit ? QColor(246, 176, 40) : QColor(232, 160, 30));
    p.setPen(QPen(QColor(160, 100, 10), 1));
    p.setBrush(fill);
    // A corner radius of half the height turns both ends into full semicircles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);

    // The heart scales with the button: h is 0.45 of the height, the centre sits 0.7 heights from
    // the left, and the lobes reach 1.1 h to each side. With a height of 38 that gives h = 17.1
    // and a centre at 26.6, so the lobes run from about 7.8 to 45.4, just short of where the
    // caption starts at 45.6.
    const qreal h = r.height() * 0.45;
    const QPointF c(r.left() + r.height() * 0.7, r.center().y());
    QPainterPath heart;
    heart.moveTo(c.x(), c.y() + h * 0.55);
    heart.cubicTo(c.x() - h * 1.1, c.y() - h * 0.1, c.x() - h * 0.5, c.y() - h * 0.9, c.x(),
                  c.y() - h * 0.35);
    heart.cubicTo(c.x() + h * 0.5, c.y() - h * 0.9, c.x() + h * 1.1, c.y() - h * 0.1, c.x(),
                  c.y() + h * 0.55);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 40));
    p.drawPath(heart);

    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(60, 35, 0));
    // The text area begins 1.2 heights in, past the heart, and stops 0.4 heights before the right
    // end.
    p.drawText(r.adjusted(r.height() * 1.2, 0, -r.height() * 0.4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

// ---------------------------------------------------------------------------------------------
// The dialog

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInfo"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(qs(TL(3551, "Info")));

    // Each label is stored in m_labels at its design index, named Label1_<index>, and given a tag
    // property. Slots that are never filled stay nullptr.
    auto makeLabel = [this](int index, const QString& text, const char* tag) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(index));
        l->setProperty("tag", QString::fromLatin1(tag));
        m_labels[index] = l;
        return l;
    };
    QLabel* name = makeLabel(0, QStringLiteral("Quolmar "), "-T-");
    QFont bold = name->font();
    bold.setBold(true);
    // The name label is bold at 1.6 times the base point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.6);
    name->setFont(bold);
    makeLabel(1, QString(), "-T-");
    makeLabel(2, QString(), "-T-");
    QLabel* licence = makeLabel(3, QString(), "-T-");
    licence->setWordWrap(true);
    makeLabel(8, QStringLiteral("Homepage:"), "3603T-");
    makeLabel(11, QStringLiteral("Forum"), "3602T-");
    makeLabel(12, QStringLiteral("Support:"), "3601T-");
    for (int index : kLinkLabels) {
        QLabel* link = m_labels[index];
        QPalette pal = link->palette();
        // A plain label draws its text in WindowText, so the palette's link colour is copied into
        // that role.
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Link));
        link->setPalette(pal);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    // Both buttons are always created; the trap block below hides one of them once the language is
    // known.
    for (int i = 0; i < 2; ++i) {
        m_donationButtons[i] = new DonationButton(this);
        m_donationButtons[i]->setObjectName(QStringLiteral("Image2_%1").arg(i));
        connect(m_donationButtons[i], &QPushButton::clicked, this, [this] { onDonationClicked(); });
    }
    m_okButton = new QPushButton(QStringLiteral("&OK"), this);
    m_okButton->setObjectName(QStringLiteral("cmdOK"));
    m_okButton->setProperty("tag", QStringLiteral("3598T-"));
    m_okButton->setDefault(true);
    // OK is the default button and accepts the dialog.
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image1"));
    // The logo falls back from the application's window icon to a theme icon and then to the
    // style's drive icon, shown at 48 by 48.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("drive-harddisk"));
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    logo->setPixmap(icon.pixmap(48, 48));
    logo->setAlignment(Qt::AlignTop);

    auto* head = new QVBoxLayout;
    head->addWidget(m_labels[0]);
    head->addWidget(m_labels[1]);
    // Grid rows: "Homepage:" beside the address label, and "Support:" beside "Forum". Column 1
    // takes the spare width.
    auto* links = new QGridLayout;
    links->addWidget(m_labels[8], 0, 0);
    links->addWidget(m_labels[2], 0, 1);
    links->addWidget(m_labels[12], 1, 0);
    links->addWidget(m_labels[11], 1, 1);
    links->setColumnStretch(1, 1);
    head->addSpacing(8);
    head->addLayout(links);
    head->addSpacing(8);
    head->addWidget(m_labels[3]);
    auto* top = new QHBoxLayout;
    top->addWidget(logo);
    top->addSpacing(12);
    top->addLayout(head, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_donationButtons[0]);
    bottom->addWidget(m_donationButtons[1]);
    bottom->addStretch(1);
    bottom->addWidget(m_okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(bottom);
    setMinimumWidth(460);

    // translateWindow runs before the version, homepage and licence labels receive their texts
    // below.
    trap({.routine = "Form_Load", .module = kModule}, [&] {
        translateWindow(this, -1, -1);
        const bool german = currentLanguage() == kLanguageGerman;
        // In German, button 0 is hidden and button 1 stays; in any other language, button 1 is
        // hidden. This matches donationButton().
        m_donationButtons[german ? 0 : 1]->hide();
        const QString donate =
            qs(TL(3714, "Unterstützen Sie mit einer Spende die weitere Entwicklung von Quolmar"));
        for (DonationButton* b : m_donationButtons) {
            b->setToolTip(donate);
            b->setText(qs(TL(4604, "Spenden")));
        }
        std::string version = TL(4603, "Version %1", {programVersionText()});
        // The suffix is appended only when the data folders report portable mode.
        if (dataFolders().portable) version += " (Portable Edition)";
        m_labels[1]->setText(qs(version));
        m_labels[2]->setText(qs(homepageAddress(currentLanguage())));
        m_labels[3]->setText(
            qs(TL(4601, "Dieses Programm wird ohne jede Gewährleistung bereitgestellt. Sie nutzen "
                        "es auf eigene Verantwortung.")));
    });
}

QLabel* AboutDialog::label(int index) const {
    // Indexes outside 0..12 return nullptr. Indexes inside that range but never filled (4 to 7, 9,
    // 10) also return nullptr.
    return index >= 0 && index < 13 ? m_labels[index] : nullptr;
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release over one of the link labels is handled and consumed with true.
    // Other buttons, events and watched objects pass on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        for (int index : kLinkLabels)
            if (watched == m_labels[index]) {
                onLabelClicked(index);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    // Escape rejects the dialog inside trap and is not forwarded, so QDialog does not handle it a
    // second time. Every other key takes QDialog's usual path.
    trap({.routine = "Form_KeyDown", .module = kModule}, [&] {
        if (event->key() == Qt::Key_Escape) reject();
    });
    if (event->key() != Qt::Key_Escape) QDialog::keyPressEvent(event);
}

void AboutDialog::onLabelClicked(int index) {
    trap({.routine = "Label1_Click", .module = kModule}, [&] {
        if (index == 2)
            openWebPage("http://" + homepageAddress(currentLanguage()), this);
        else if (index == 11)
            openWebPage("http://" + forumAddress(currentLanguage()), this);
    });
}

void AboutDialog::onDonationClicked() {
    openWebPage("http://" + donationAddress(currentLanguage()), this);
}
