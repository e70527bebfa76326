#pragma once
// The pane above a grid that holds a bar set: the set at the top, as high as its bars are at the
// pane's width, at once when the pane or the bars change (the pane handler makes the pane as high).
#include <QPointer>
#include <QWidget>

class CommandBars;

class BarPane : public QWidget {
public:
    explicit BarPane(CommandBars* set); // the pane takes the set over as its child

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    QPointer<CommandBars> m_set;
};
