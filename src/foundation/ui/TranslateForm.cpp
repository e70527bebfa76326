/*
 * Walks every child widget of a window, sorts each by kindOf, recolours it from window colour
 * values and, unless the language is German with translation mode off, replaces its caption and
 * tooltip from the numbers in its "tag" property through parseControlTag and controlText. Actions
 * are then handled the same way for their captions only. An exception stops the walk, and the
 * widgets already done keep their changes.
 */
#include "foundation/ui/TranslateForm.h"

#include "foundation/settings/Translation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

namespace {

enum class Kind { Other, Label, Button, Frame, TextBox, ListView, DatePicker, PlainFrame, Container };

// Order matters: check and option boxes count as buttons, and the last two tests match only plain
// QFrame or QWidget objects exactly, so their subclasses fall through to Other.
Kind kindOf(const QWidget* w) {
    if (qobject_cast<const QLabel*>(w)) return Kind::Label;
    if (qobject_cast<const QAbstractButton*>(w)) return Kind::Button; // buttons, check and option boxes
    if (qobject_cast<const QGroupBox*>(w)) return Kind::Frame;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
        qobject_cast<const QTextEdit*>(w))
        return Kind::TextBox;
    if (qobject_cast<const QAbstractItemView*>(w)) return Kind::ListView;
    if (qobject_cast<const QDateTimeEdit*>(w)) return Kind::DatePicker;
    if (w->metaObject() == &QFrame::staticMetaObject) return Kind::PlainFrame;
    if (w->metaObject() == &QWidget::staticMetaObject) return Kind::Container;
    return Kind::Other;
}

// For text boxes the caption is their contents.
QString caption(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
    return {};
}

void setCaption(QWidget* w, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(text);
}

bool hasCaption(Kind kind) {
    return kind == Kind::Label || kind == Kind::Button || kind == Kind::Frame || kind == Kind::TextBox;
}

// An invalid back colour leaves the palette untouched, and text boxes and Other are never
// coloured. List views and date pickers get the Base role, their entry area; the rest get Window
// with auto-fill on, or the new background would not be painted.
void applyColours(QWidget* w, Kind kind, const QColor& back, const QColor& frame) {
    if (!back.isValid() || kind == Kind::TextBox || kind == Kind::Other) return;
    QPalette p = w->palette();
    if (kind == Kind::ListView || kind == Kind::DatePicker) {
        p.setColor(QPalette::Base, back);
    } else {
        p.setColor(QPalette::Window, back);
        w->setAutoFillBackground(true);
    }
    // Plain frames draw their border from the Light, Mid and Dark roles, so all three take the
    // frame colour.
    if (kind == Kind::PlainFrame && frame.isValid()) {
        p.setColor(QPalette::Light, frame);
        p.setColor(QPalette::Mid, frame);
        p.setColor(QPalette::Dark, frame);
    }
    w->setPalette(p);
}

std::string tagOf(const QObject* o) {
    return o->property("tag").toString().toStdString();
}

// Widgets without a tag or marked untranslated keep their texts.
void translateTexts(QWidget* w, Kind kind) {
    const std::string tag = tagOf(w);
    if (tag.empty()) return;
    const ControlTag t = parseControlTag(tag);
    if (t.untranslated) return;
    if (t.caption && hasCaption(kind)) {
        const std::string current = caption(w).toStdString();
        // The caption number goes in as text, with the current caption passed along with it; a
        // result that is empty or unchanged is not set.
        const std::string text = controlText(std::to_string(*t.caption), current);
        if (!text.empty() && text != current) setCaption(w, QString::fromStdString(text));
    }
    if (t.tooltip) {
        const std::string text = controlText(std::to_string(*t.tooltip), w->toolTip().toStdString());
        if (!text.empty()) w->setToolTip(QString::fromStdString(text));
    }
}

} // namespace

// The low byte is red, the next green and the third blue, so 0x0000FF gives red 255. A negative
// value, bit 31 set or anything above 0xFFFFFF gives an invalid colour, which leaves palettes
// alone.
QColor oleColour(long value) {
    if (value < 0 || (value & 0x80000000L) || value > 0xFFFFFF) return {};
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

void translateWindow(QWidget* window, long backColour, long frameColour) {
    if (!window) return;
    try {
        // In German with translation mode off, only the colours are applied.
        const bool textsToo = currentLanguage() != kLanguageGerman || inTranslationMode();
        const QColor back = oleColour(backColour), frame = oleColour(frameColour);
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const Kind kind = kindOf(w);
            // Other widgets get neither colours nor texts.
            if (kind == Kind::Other) continue;
            applyColours(w, kind, back, frame);
            if (textsToo) translateTexts(w, kind);
        }
        if (!textsToo) return;
        for (QAction* a : window->findChildren<QAction*>()) {
            const std::string tag = tagOf(a);
            if (tag.empty()) continue;
            const ControlTag t = parseControlTag(tag, true);
            // Only a caption number is used for actions; their tooltips are left as they are.
            if (!t.caption) continue;
            const std::string text = controlText(std::to_string(*t.caption), a->text().toStdString());
            if (!text.empty()) a->setText(QString::fromStdString(text));
        }
    } catch (...) {
        // The controls done so far keep their new texts.
    }
}
