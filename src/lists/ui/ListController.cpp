/*
 * Carries out what every result list shares. barCommandOf maps a bar id to a BarCommand;
 * executeBarCommand runs the shared actions and hands the rest to the derived runBarCommand. The
 * constructor wires the GridView's key, mouse, double-click, edit and title signals to handlers.
 * The key, mouse, double-click and title handlers run inside trap and return early while busy()
 * holds. They end in virtual follow-ups (otherKey, openRow, menuChosen, showFileStat) that the
 * derived controllers fill. The derived controller sets the model once through setListModel.
 */
#include "lists/ui/ListController.h"

#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "export/ui/ListOutput.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/ItemMenu.h"
#include "grid/ui/FontChoice.h"
#include "grid/ui/GridView.h"
#include "grid/ui/ListTableModelBase.h"
#include "grid/ui/RedrawPause.h"
#include "options/Options.h"

#include <QHeaderView>
#include <QMessageBox>

namespace {

constexpr std::string_view kModule = "frmMain";

using C = ListCommand;
using A = ListController::BarAction;

bool isCursorKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The bars' ids

ListController::BarCommand ListController::barCommandOf(int id) const {
    // Column toggles are checked before the switch: columnOfToggle maps the id to a schema
    // position for this pane. Only a position that has a toggle (toggleOfPosition not negative)
    // becomes a Column command carrying that position.
    if (const int position = columnOfToggle(m_pane.pane, id); m_pane.toggleOfPosition(position) >= 0)
        return {A::Column, position};
    // The search box and the find button both give Search. Any id not listed gives a None command,
    // which executeBarCommand passes on to runBarCommand.
    switch (static_cast<C>(id)) {
    case C::SearchText:
    case C::Search:
        return {A::Search};
    case C::Font:
        return {A::Font};
    case C::Bytes:
    case C::Kilobytes:
    case C::Megabytes:
    case C::Gigabytes:
        // The unit index is the id's distance from the Bytes id. With the four ids in order from
        // Bytes to Gigabytes, Kilobytes gives 1 and Gigabytes gives 3.
        return {A::Unit, id - cmdId(C::Bytes)};
    case C::Decimals:
        return {A::Decimals};
    case C::Icons:
        return {A::Icons};
    case C::Delete:
        return {A::Delete};
    case C::Trash:
        return {A::Trash};
    case C::Refresh:
        return {A::Refresh};
    case C::Analyse:
        return {A::Analyse};
    case C::FitColumns:
        return {A::Fit};
    case C::Save:
        return {A::Save};
    case C::Print:
        return {A::Print};
    case C::FullView:
        return {A::FullView};
    case C::Preview:
        return {A::Preview};
    case C::Tile:
        return {A::Split};
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Set-up

ListController::ListController(const PaneDescriptor& pane, GridView& view, QObject* parent)
    : QObject(parent), m_pane(pane), m_view(view), m_viewGuard(&view) {
    // These are the default message and menu handlers; setMessageHandler and setMenuHandler
    // replace them. Both capture the view by reference.
    m_showMessage = [this](const QString& text) { QMessageBox::warning(&m_view, QString(), text); };
    m_menu = [this](const ItemMenuRequest& request, const QPoint& at) {
        return popUpItemMenu(&m_view, request, at);
    };
    m_view.setTreeMode(false);
    m_view.setEditorName(QString::fromStdString(TL(3716, "Datei umbenennen")));
    connect(&m_view, &GridView::keyReleased, this, &ListController::onKeyReleased);
    connect(&m_view, &GridView::mouseReleased, this, &ListController::onMouseReleased);
    // The menu key opens the current row's menu as a right click on that row would.
    connect(&m_view, &GridView::menuKeyPressed, this,
            [this](const QPoint& at) { onMouseReleased(Qt::RightButton, Qt::NoModifier, at); });
    connect(&m_view, &GridView::gridDoubleClicked, this, &ListController::onDoubleClicked);
    connect(&m_view, &GridView::cellEdited, this, &ListController::onCellEdited);
    connect(&m_view, &GridView::titleClicked, this, &ListController::sortByTitle);
}

ListController::~ListController() {
    // The QPointer is null if the view was destroyed first, and then it is left alone. Otherwise,
    // once a model was set, the view is told to show no model.
    if (m_viewGuard && m_model) m_viewGuard->setModel(nullptr); // the model goes with the controller
}

void ListController::setListModel(ListTableModelBase* model) {
    m_model = model;
    m_view.setModel(model);
}

std::string ListController::routine(const char* name) const {
    return m_pane.routinePrefix + std::string(name);
}

std::string ListController::eventRoutine(const char* event) const {
    return m_pane.gridName + std::string("_") + event;
}

bool ListController::busy() const {
    // The list counts as busy when the window's test says so, or when the view has updates turned
    // off or is disabled. Without a busy test, only the view's state counts.
    return (m_isBusy && m_isBusy()) || !m_view.updatesEnabled() || !m_view.isEnabled();
}

void ListController::showMessage(const QString& text) const {
    if (m_showMessage) m_showMessage(text);
}

bool ListController::ask(const QString& question, bool noByDefault) const {
    // A question handler, once set, replaces the box completely, and noByDefault is ignored.
    if (m_ask) return m_ask(question);
    return QMessageBox::question(&m_view, QString(), question, QMessageBox::Yes | QMessageBox::No,
                                 noByDefault ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

void ListController::emitStatus(const std::string& text) {
    emit statusTextChanged(QString::fromStdString(text));
}

std::vector<int> ListController::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : m_view.selectedRowsInOrder())
        rows.push_back(i.row());
    return rows;
}

// ---------------------------------------------------------------------------------------------
// The bar

void ListController::executeBarCommand(CommandControl& control) {
    // Every bar control arrives here. Search, Fit, Font, Save, Print, FullView, Preview, Split and
    // Column are done in this method. Every other action, None included, goes to runBarCommand.
    const BarCommand command = barCommandOf(control.id());
    switch (command.action) {
    case A::Search:
        startSearch();
        break;
    case A::Fit:
        resizeColumns(true);
        break;
    case A::Font:
        changeFont();
        break;
    case A::Save:
        saveList();
        break;
    case A::Print:
        printList();
        break;
    case A::FullView:
        emit fullViewWanted({Pane::DriveTable, Pane::Tree});
        break;
    case A::Preview:
    case A::Split:
        if (m_previewButtons) m_previewButtons(control, command.action == A::Preview);
        break;
    case A::Column:
        toggleColumn(command.index, control);
        break;
    default:
        runBarCommand(command, control);
        break;
    }
}

void ListController::toggleColumn(int position, CommandControl& control) {
    // The control's mark is flipped first and then read back, so the option slot, the model and
    // the view all follow the new mark.
    control.setChecked(!control.isChecked());
    const bool on = control.isChecked();
    if (m_options) {
        const std::span<std::uint8_t> shown = m_options->shownColumns(m_pane.pane);
        // The option slot is written only when the toggle index is inside the span. A negative
        // toggle index becomes a huge size_t and fails that check.
        const auto toggle = static_cast<std::size_t>(m_pane.toggleOfPosition(position));
        if (toggle < shown.size()) shown[toggle] = on ? 1 : 0;
    }
    if (m_model) m_model->setColumnVisible(position, on);
    resizeColumns(true);
}

void ListController::saveList() {
    if (m_model) ::saveList(gridRows(), m_model->columns(), m_view.window());
}

void ListController::printList() {
    if (!m_model) return;
    ::printList(gridRows(), m_model->columns(),
                {.parent = m_view.window(),
                 .font = m_view.font(),
                 .pacer = m_pacer,
                 .busy = windowBusyHandler(true)});
}

void ListController::changeFont() {
    trap({.routine = "ChangeFont", .module = kModule}, [&] {
        if (changeGridFont(m_view)) resizeColumns(true);
    });
}

// ---------------------------------------------------------------------------------------------
// Columns, status, search, sort

void ListController::resizeColumns(bool suspendRedraw) {
    trap({.routine = routine("Resize_Columns"), .module = kModule}, [&] {
        if (m_model) m_model->flushPending(); // rows appended meanwhile count too
        RedrawPause pause(suspendRedraw ? &m_view : nullptr);
        m_view.fitColumns();
    });
}

void ListController::setDateFormat(const std::string& dateFormat) {
    if (!m_model) return;
    // The model's schema is copied, given the new date format, and set back whole through
    // setColumns.
    ColumnSchema columns = m_model->columns();
    applyDateFormat(columns, m_pane, dateFormat);
    m_model->setColumns(std::move(columns));
}

void ListController::listShown() {
    resizeColumns(true);
    showFileStat();
}

void ListController::startSearch() {
    trap({.routine = routine("StartSearch"), .module = kModule}, [&] {
        if (rowCount() == 0 || !m_model) return;
        const auto next = [this](const QModelIndex& from, const std::string& text) {
            // When no row is current, the search starts from -1, that is, before the first row. A
            // miss returns an invalid index to searchFromBar.
            const long hit = findNext(from.isValid() ? from.row() : -1, text);
            return hit < 0 ? QModelIndex() : m_model->index(static_cast<int>(hit), 0);
        };
        searchFromBar(cmdId(C::SearchText), m_view, next, [this](const QModelIndex&) { afterSearchHit(); });
    });
}

void ListController::sortByTitle(int position) {
    trap({.routine = eventRoutine("GridColumnTitleClick"), .module = kModule}, [&] {
        // Only schema positions from 1 to count minus 1 sort; position 0 and anything past the
        // schema do nothing.
        if (rowCount() == 0 || !m_model || busy()) return;
        const ColumnSchema& columns = m_model->columns();
        if (position < 1 || position >= columns.count()) return;
        {
            RedrawPause pause(&m_view, RedrawPause::BusyPointer);
            // Every click turns the last sort of this list round, whichever column it was on.
            sortRows(titleClickSort(columns.at(position), sortDefinition().direction));
            m_view.scrollToTop();
        }
        // The columns are fitted once the pause block has ended, under a redraw pause of their
        // own.
        resizeColumns(true);
    });
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

void ListController::onKeyReleased(int key, Qt::KeyboardModifiers modifiers) {
    trap({.routine = eventRoutine("KeyUp"), .module = kModule}, [&] {
        // Keys are ignored while a cell is being edited, so typing in the rename editor does not
        // reach cursorKey or otherKey.
        if (busy() || m_view.isEditing()) return;
        if (isCursorKey(key))
            cursorKey();
        else
            otherKey(key, modifiers);
    });
}

void ListController::onMouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers,
                                     const QPoint& viewportPos) {
    trap({.routine = eventRoutine("MouseUp"), .module = kModule}, [&] {
        // A click on no cell clears the selection and refreshes the preview without forcing it.
        // The status text then describes the whole list rather than a selection.
        if (rowCount() == 0 || busy()) return;
        const QModelIndex hit = m_view.hitTest(viewportPos);
        if (!hit.isValid()) {
            m_view.deselectAll();
            if (hasPreview()) emit previewWanted(false);
            showFileStat();
            return;
        }
        // Any button other than the right one gives the click's status text and a forced preview
        // refresh.
        if (button != Qt::RightButton) {
            clickStatus();
            if (hasPreview()) emit previewWanted(true);
            return;
        }
        // A right click lets selectForMenu adjust the selection to the hit row. When it returns
        // true, the preview refreshes without force before the menu opens.
        if (m_view.selectForMenu(hit) && hasPreview()) emit previewWanted(false);
        showItemMenu(viewportPos);
    });
}

void ListController::onDoubleClicked(const QPoint& viewportPos) {
    trap({.routine = eventRoutine("ItemDblClick"), .module = kModule}, [&] {
        if (busy()) return;
        const QModelIndex hit = m_view.hitTest(viewportPos);
        if (hit.isValid()) openRow(hit.row());
    });
}

void ListController::onCellEdited(const QModelIndex& index, const QString& text) {
    // An edit is passed on without trap or busy check; renameRow decides what happens.
    if (index.isValid()) renameRow(index.row(), text);
}

void ListController::showItemMenu(const QPoint& viewportPos) {
    trap({.routine = "ShellContextMenuFileList", .module = kModule}, [&] {
        const std::vector<int> rows = selectedRows();
        if (rows.empty()) return;
        ItemMenuRequest request;
        request.controlName = QString::fromLatin1(m_pane.gridName);
        request.items = menuItems(rows, m_view.columnAt(viewportPos.x()));
        // The first item decides: with no items, or an empty first path, no menu opens.
        if (request.items.empty() || request.items.front().empty()) return;
        // An item gone from the disk since the list was made gets no menu.
        if (!entryExists(request.items.front())) {
            logDebugEntry("ShellContextMenuFileList: no such item", {request.items.front()});
            return;
        }
        // Without a menu handler the id is 0. Only positive ids, the list's own entries, reach
        // menuChosen.
        const int id = m_menu ? m_menu(request, m_view.viewport()->mapToGlobal(viewportPos)) : 0;
        if (id > 0) menuChosen(id);
    });
}
