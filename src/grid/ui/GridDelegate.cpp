/*
 * Extends the style's item options with two decorations and reports finished edits by signal
 * instead of writing the model. initStyleOption turns a CellPictureRole pixmap into the cell's
 * icon. When PercentBarRole is set, it merges any icon with the shared bar picture into one cached
 * pixmap. createEditor and destroyEditor track the open editor, and setModelData reads its text
 * and emits dataCommitted.
 */
#include "grid/ui/GridDelegate.h"

#include "grid/ui/GridRoles.h"
#include "grid/ui/PercentBarImages.h"

#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>

namespace {

constexpr int kBarGap = 2; // pixels between the row picture and the bar

} // namespace

GridDelegate::GridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A cell picture replaces whatever icon the base class set. Using the same pixmap for Normal
    // and Selected keeps it untinted in a selected row.
    if (const QVariant cellPicture = index.data(CellPictureRole); cellPicture.canConvert<QPixmap>()) {
        const QPixmap picture = cellPicture.value<QPixmap>();
        if (!picture.isNull()) {
            QIcon icon;
            icon.addPixmap(picture, QIcon::Normal);
            icon.addPixmap(picture, QIcon::Selected);
            option->icon = icon;
            // The size is taken in device-independent pixels, so a high-DPI pixmap is not laid out
            // at its raw pixel count.
            option->decorationSize = picture.deviceIndependentSize().toSize();
            option->features |= QStyleOptionViewItem::HasDecoration;
        }
    }
    const QVariant bar = index.data(PercentBarRole);
    if (!bar.isValid()) return;
    const QPixmap& picture = PercentBarImages::shared().picture(bar.toInt());
    if (picture.isNull()) return;

    // The row picture and the bar become one decoration, so that selection, text and eliding stay
    // the style's.
    const bool hasIcon =
        option->features.testFlag(QStyleOptionViewItem::HasDecoration) && !option->icon.isNull();
    const QSize iconSize = hasIcon ? option->decorationSize : QSize(0, 0);
    // The width is the icon, gap and bar side by side, and the height is the taller of the two.
    // For example, a 16x16 icon and a 50x12 bar give 68x16.
    const QSize total(iconSize.width() + (hasIcon ? kBarGap : 0) + picture.width(),
                      std::max(iconSize.height(), picture.height()));
    // The key holds everything that changes the picture: the icon's cache key (0 without an icon),
    // the percent and the total size.
    const QString key = QStringLiteral("quolmar-bar-%1-%2-%3x%4")
                            .arg(hasIcon ? option->icon.cacheKey() : 0)
                            .arg(bar.toInt())
                            .arg(total.width())
                            .arg(total.height());
    QPixmap combined;
    if (!QPixmapCache::find(key, &combined)) {
        combined = QPixmap(total);
        combined.fill(Qt::transparent);
        QPainter p(&combined);
        if (hasIcon)
            option->icon.paint(&p, QRect(QPoint(0, (total.height() - iconSize.height()) / 2), iconSize));
        p.drawPixmap(total.width() - picture.width(), (total.height() - picture.height()) / 2, picture);
        p.end();
        QPixmapCache::insert(key, combined);
    }
    QIcon icon;
    icon.addPixmap(combined, QIcon::Normal);
    icon.addPixmap(combined, QIcon::Selected); // no tint over the bar
    option->icon = icon;
    option->decorationSize = total;
    option->features |= QStyleOptionViewItem::HasDecoration;
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Named before it takes the focus, so the focus is announced with its name.
    if (editor) editor->setAccessibleName(m_editorName);
    m_editor = editor;
    return editor;
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // This clears only for the tracked editor. The QPointer also becomes null if the widget is
    // deleted elsewhere.
    if (editor == m_editor) m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    QString text;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    else
        text = editor->property("text").toString();
    // The model argument is ignored. The const_cast is needed because this override is const while
    // emitting a signal is not.
    emit const_cast<GridDelegate*>(this)->dataCommitted(index, text);
}
