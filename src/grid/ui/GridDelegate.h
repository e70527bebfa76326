#pragma once
// Draws the cells of the grids: the text the model formatted, the row picture, a cell's own picture
// at its size, and in the tree's name cells the percent bar beside the picture. An in-place edit never writes
// the model: the typed text is handed on (dataCommitted) and the owner decides what happens, e.g. a rename on
// disk.
#include <QPointer>
#include <QStyledItemDelegate>

class GridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QObject* parent = nullptr);

    // What assistive technology calls an editor while it is open ("Rename folder").
    void setEditorName(const QString& name) { m_editorName = name; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The open editor; null when no cell is edited.
    QWidget* editor() const { return m_editor; }

signals:
    // The edit ended keeping the typed text (Enter, edit state 1, focus leaving the editor).
    void dataCommitted(const QModelIndex& index, const QString& text);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString m_editorName;
    mutable QPointer<QWidget> m_editor;
};
