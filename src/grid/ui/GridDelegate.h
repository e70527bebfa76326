#pragma once
// Draws the cells of the grids: the text the model formatted, the row picture, a cell's own picture
// at its size, and in the tree's name cells the percent bar beside the picture. An in-place edit never writes
// the model: the typed text is handed on (dataCommitted) and the owner decides what happens, e.g. a rename on
// disk.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class PercentBarImages;

class GridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QObject* parent = nullptr);

    // The bar pictures to draw (nullptr: PercentBarImages::shared()).
    void setPercentBarImages(PercentBarImages* images) { m_bars = images; }
    // What assistive technology calls an editor while it is open ("Rename folder").
    void setEditorName(const QString& name) { m_editorName = name; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The open editor and its cell; null when no cell is edited.
    QWidget* editor() const { return m_editor; }
    QModelIndex editedIndex() const { return m_editIndex; }

signals:
    // The edit ended keeping the typed text (Enter, edit state 1, focus leaving the editor).
    void dataCommitted(const QModelIndex& index, const QString& text);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    PercentBarImages& bars() const;

    PercentBarImages* m_bars = nullptr;
    QString m_editorName;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_editIndex;
};
