#pragma once
// What the four result lists under the tree (the picked folder's files, the largest files, the
// hard-linked files, the folder links and mount points) have in common when the user works with
// them: their bar's commands (one bar set each, dispatched here by the bar's ids of
// CommandIds.h), sorting by a column title, finding the next row that holds the search text,
// the keys and mouse clicks, and the item menu of the selected rows.
//
// Each list has its controller, derived from this one; they differ in their rows and in small
// follow-ups (which status text, whether the preview follows). What a list is (its columns and
// their toggles, its names, what its bar offers) the controller takes from the list's pane
// descriptor. A controller knows no window: it drives its GridView and tells the rest through
// signals. While the window is busy, or while the view paints nothing (a run), its events do
// nothing.
#include "commandbars/PaneBarController.h"
#include "grid/PaneDescriptor.h"
#include "grid/SortDefinition.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class CommandControl;
class GridRows;
class GridView;
class Pacer;
class ListTableModelBase;
class QModelIndex;
struct ItemMenuRequest;
struct Options;

class ListController : public QObject, public PaneBarController {
    Q_OBJECT
public:
    // What a control of a list's bar does.
    enum class BarAction {
        None,
        Refresh,  // the file list: list the folder again
        Analyse,  // the hard-link list: sort by identity and shade the groups
        Unit,     // index: the unit code 0-3
        Decimals, // two decimals above Bytes
        Icons,    // file icons
        Column,   // index: the schema position of the column the toggle shows and hides
        Search,   // the search box (Enter) and the find button
        Fit,
        Font,
        Save,
        Print,
        FullView,
        Preview,
        Split,
        Delete,
        Trash,
    };
    struct BarCommand {
        BarAction action = BarAction::None;
        int index = 0;
    };
    // The command of a control of this list's bar.
    BarCommand barCommandOf(int id) const;

    ~ListController() override;

    const PaneDescriptor& pane() const { return m_pane; }
    GridView& view() const { return m_view; }
    ListTableModelBase& listModel() const { return *m_model; }

    // The live option values the bar commands write; without them the commands only change the view.
    void setOptions(Options* options) { m_options = options; }
    // The window's pacer: a long print pumps events through it (nullptr: none).
    void setPacer(Pacer* pacer) { m_pacer = pacer; }
    // The window's busy test (default: never busy).
    void setBusyTest(std::function<bool()> isBusy) { m_isBusy = std::move(isBusy); }
    // Whether the list is the one in the list pane: its status texts go to panel 2 only then
    // (default: always).
    void setShownTest(std::function<bool()> shown) { m_isShown = std::move(shown); }
    // Shows a failure's text (default: a warning box over the view).
    void setMessageHandler(std::function<void(const QString&)> show) { m_showMessage = std::move(show); }
    // Asks a yes/no question instead of the question box over the view; true goes on.
    void setQuestionHandler(std::function<bool(const QString&)> ask) { m_ask = std::move(ask); }
    // Shows the item menu and gives the chosen own entry, 0 for none (default: the item menu).
    using MenuHandler = std::function<int(const ItemMenuRequest&, const QPoint& globalPos)>;
    void setMenuHandler(MenuHandler menu) { m_menu = std::move(menu); }
    // The preview pane's handling of the bar's preview button (previewButton) or split button: it
    // turns the control's mark and the pane.
    using PreviewButtons = std::function<void(CommandControl& control, bool previewButton)>;
    void setPreviewButtons(PreviewButtons handler) { m_previewButtons = std::move(handler); }

public slots:
    // The list's status text in panel 2, while the list is the one on screen.
    virtual void showFileStat() = 0;
    // Fits every shown column to its content; suspendRedraw: the view paints once afterwards.
    void resizeColumns(bool suspendRedraw);
    // The date columns take this date format (the options' DateFormat).
    void setDateFormat(const std::string& dateFormat);
    // The list came into the list pane: its status text, its column widths.
    virtual void listShown();
    // Moves the selection to the next row that holds the bar's search text (box 307), wrapping
    // to the top once.
    void startSearch();
    // Sorts the rows by the column at this schema position, the other way round than the last sort.
    void sortByTitle(int position);

    // The bar's save and print: the export dialog and the print over the list as its grid shows it
    // (rows, units, shown columns, font); the window is busy while it prints, Stop usable. Nothing
    // for a list without rows.
    void saveList();
    void printList();
    // The bar's font: the font dialog; the list takes the choice and its columns are fitted.
    void changeFont();

signals:
    // Text for status panel 2.
    void statusTextChanged(const QString& text);
    // Refresh the preview (force: reload even the file on display).
    void previewWanted(bool force);
    // The bar's full view: these panes go (the drive table and the tree), the list pane stays.
    void fullViewWanted(const std::vector<Pane>& hidden);

protected:
    // pane: the list's descriptor (one of lists/ListColumns.h).
    ListController(const PaneDescriptor& pane, GridView& view, QObject* parent);
    // The model the view shows; the derived controller owns it and sets it once.
    void setListModel(ListTableModelBase* model);

    bool busy() const;
    bool shown() const { return !m_isShown || m_isShown(); }
    Options* options() const { return m_options; }
    void showMessage(const QString& text) const;
    // The question box (Yes and No; noByDefault: Enter answers No), or the handler set instead.
    bool ask(const QString& question, bool noByDefault) const;
    void emitStatus(const std::string& text);
    // Names for the error report: the pane's routine prefix ("List_Files_") + name, and its grid's
    // name + "_" + event ("lvwFiles_KeyUp").
    std::string routine(const char* name) const;
    std::string eventRoutine(const char* event) const;
    // Selected rows, top to bottom.
    std::vector<int> selectedRows() const;
    // The preview follows the lists of files.
    bool hasPreview() const { return (m_pane.barCommands & kFileCommands) != 0; }

    // The rows of the list, and as the writers and the printer read them.
    virtual std::size_t rowCount() const = 0;
    virtual const GridRows& gridRows() const = 0;
    virtual SortDefinition sortDefinition() const = 0;
    virtual void sortRows(const SortDefinition& def) = 0;
    virtual long findNext(long referenceRow, const std::string& text) const = 0;
    // The paths the item menu acts on for these rows; column: the model column under the mouse.
    virtual std::vector<std::string> menuItems(const std::vector<int>& rows, int column) const = 0;

    // Bar commands the base does not carry out itself (units, icons, deletion, 300, and controls of
    // no action, such as Enter in the largest-files count box).
    virtual void runBarCommand(const BarCommand&, CommandControl&) {}
    // Follow-ups of the events; the defaults are the links list's (status text only).
    virtual void cursorKey() {}
    virtual void otherKey(int /*key*/, Qt::KeyboardModifiers) {}
    virtual void clickStatus() { showFileStat(); }
    virtual void openRow(int /*row*/) {}
    virtual void renameRow(int /*row*/, const QString& /*text*/) {}
    virtual void menuChosen(int /*id*/) {}
    virtual void afterSearchHit() {}

private:
    void executeBarCommand(CommandControl& control) final;
    void toggleColumn(int position, CommandControl& control);
    void onKeyReleased(int key, Qt::KeyboardModifiers modifiers);
    void onMouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& viewportPos);
    void onDoubleClicked(const QPoint& viewportPos);
    void onCellEdited(const QModelIndex& index, const QString& text);
    void showItemMenu(const QPoint& viewportPos);

    const PaneDescriptor& m_pane;
    GridView& m_view;
    QPointer<GridView> m_viewGuard;
    ListTableModelBase* m_model = nullptr;
    Options* m_options = nullptr;
    Pacer* m_pacer = nullptr;
    std::function<bool()> m_isBusy;
    std::function<bool()> m_isShown;
    std::function<void(const QString&)> m_showMessage;
    std::function<bool(const QString&)> m_ask;
    MenuHandler m_menu;
    PreviewButtons m_previewButtons;
};
