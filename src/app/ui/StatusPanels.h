#pragma once
// The two text panels of the main window's status bar. Panel 1 shows the picked folder's path,
// a run's progress and "OK."; panel 2 the lists' status texts. Between them a notice that stays
// until it is taken back shows while panel 1 says something else: that a stopped scan's figures
// are incomplete, how many folders the last run could not read (its totals are too small) and
// which queued folders did not exist.
//
// Panel 1 is as wide as the folder tree while the tree shows, sized to its text while the tree is
// hidden, and takes the whole bar during a run (panel 2 is hidden then). Panel 2 takes the rest.
// A text wider than its panel is shortened in the middle, with the whole text as tooltip.
//
// A log that could not be written is said in a panel of its own at the bar's end, once, and stays
// said for the rest of the run: the program tells of each log's failure only once. That panel shares
// the room right of panel 1 with panel 2, in proportion to their texts; during a run it shares the
// bar half and half with panel 1.
#include "scan/ScanHost.h"

#include <QObject>
#include <QString>

#include <string>

class ElidedLabel;
struct LogFailure;
class QHBoxLayout;
class QStatusBar;
class QWidget;

class StatusPanels : public QObject {
    Q_OBJECT

public:
    enum class Panel1Mode { TreeWidth, Contents, Spring };

    // Puts the panels into the status bar.
    explicit StatusPanels(QStatusBar& bar);

    // The widget whose width panel 1 takes in TreeWidth mode.
    void setTree(QWidget* tree) { m_tree = tree; }
    Panel1Mode mode() const { return m_mode; }
    void setMode(Panel1Mode mode);
    // Panel 1 takes the tree's width again (after the tree pane changed its width).
    void followTree();

    // The text of panel 1 or 2; "" for any other number.
    QString text(int panel) const;
    ElidedLabel* panel(int panel) const;
    ElidedLabel* noticePanel() const { return m_notice; }
    ElidedLabel* logFailurePanel() const { return m_logFailures; }
    // Adds the log and why it could not be written to what the log failure panel says.
    void addLogFailure(const LogFailure& failure);

public slots:
    void setPanel1Text(const QString& text);
    void setPanel2Text(const QString& text);
    // What the notice says: whether the figures are incomplete (a stopped scan) and what the last
    // run of the queue left to say.
    void setFiguresIncomplete(bool on);
    void setRunNotes(const RunNotes& notes);
    // A folder was renamed (full paths without "/" at the end): a path in panel 1 that names it or
    // something inside it follows the new name.
    void folderRenamed(const std::string& oldPath, const std::string& newPath);

private:
    void fitPanel1ToText();
    void sayNotice();
    void showNotice();
    void shareWithLogFailures();

    QWidget* m_panels = nullptr;
    QHBoxLayout* m_layout = nullptr;
    ElidedLabel* m_panel1 = nullptr;
    ElidedLabel* m_panel2 = nullptr;
    ElidedLabel* m_notice = nullptr;
    ElidedLabel* m_logFailures = nullptr;
    QWidget* m_tree = nullptr;
    Panel1Mode m_mode = Panel1Mode::TreeWidth;
    bool m_figuresIncomplete = false;
    RunNotes m_runNotes;
};
