/*
 * Binds a typed ListTable to the base model, which does not depend on the row type. The core*
 * overrides read rows by index straight from the list. A nested observer registered on the list
 * forwards each of its change notifications to the base handler of the same name, which keeps the
 * view's row count in step. The constructor records the current row count before it registers, and
 * the destructor unregisters, so the list does not call the model once it is destroyed.
 */
#pragma once
// The Qt model of one result list: the rows of a ListTable, shown through its column schema.
#include "grid/ListTable.h"
#include "grid/ui/ListTableModelBase.h"

template <class Row> class ListTableModel : public ListTableModelBase {
public:
    // list must outlive the model; the model is its observer until destroyed.
    ListTableModel(ListTable<Row>& list, ColumnSchema columns, QObject* parent = nullptr)
        : ListTableModelBase(std::move(columns), parent), m_list(list), m_observer(*this) {
        // Rows already in the list count as known at once; only changes made from here on arrive
        // through the observer.
        adoptRows();
        m_list.setObserver(&m_observer);
    }
    ~ListTableModel() override { m_list.setObserver(nullptr); }

    ListTable<Row>& list() { return m_list; }
    const ListTable<Row>& list() const { return m_list; }

protected:
    int coreRowCount() const override { return static_cast<int>(m_list.size()); }
    CellValue coreCell(int row, std::string_view key) const override {
        return m_list.at(static_cast<std::size_t>(row)).cell(key);
    }
    const std::string& coreText(int row) const override {
        return m_list.at(static_cast<std::size_t>(row)).text();
    }
    // Row types with a shade member give their group colour; any other row type reports -1, which
    // the base shows with no background and the theme's text colour.
    int coreShade(int row) const override {
        if constexpr (requires(const Row& r) { r.shade; })
            return m_list.at(static_cast<std::size_t>(row)).shade;
        else
            return -1;
    }

private:
    // A member of the model, so the address handed to the list stays valid exactly as long as the
    // model does.
    class Observer final : public ListObserver {
    public:
        explicit Observer(ListTableModel& model) : m(model) {}
        void rowsAboutToBeInserted(int first, int last) override { m.onAboutToInsert(first, last); }
        void rowsInserted(int first, int last) override { m.onInserted(first, last); }
        void rowsAboutToBeRemoved(int first, int last) override { m.onAboutToRemove(first, last); }
        void rowsRemoved(int first, int last) override { m.onRemoved(first, last); }
        void layoutAboutToChange() override { m.onLayoutAboutToChange(); }
        void layoutChanged() override { m.onLayoutChanged(); }
        void rowChanged(int row) override { m.onRowChanged(row); }
        void rowsChanged(int first, int last) override { m.onRowsChanged(first, last); }
        void aboutToReset() override { m.onAboutToReset(); }
        void resetDone() override { m.onResetDone(); }

    private:
        ListTableModel& m;
    };

    ListTable<Row>& m_list;
    Observer m_observer;
};
