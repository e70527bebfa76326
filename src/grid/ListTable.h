#pragma once
// A result list: typed rows in display order, the list's stored sort definition, and change
// notifications for a view. Sorting reorders the rows physically and is stable.
#include "grid/RowOrder.h"
#include "grid/SortDefinition.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ListObserver {
public:
    virtual ~ListObserver() = default;
    virtual void rowsAboutToBeInserted(int first, int last) = 0;
    virtual void rowsInserted(int first, int last) = 0;
    virtual void rowsAboutToBeRemoved(int first, int last) = 0;
    virtual void rowsRemoved(int first, int last) = 0;
    virtual void layoutAboutToChange() = 0;
    virtual void layoutChanged() = 0;
    virtual void rowChanged(int row) = 0;
    // Rows first..last changed in place (cells only, order unchanged).
    virtual void rowsChanged(int first, int last) {
        for (int r = first; r <= last; ++r)
            rowChanged(r);
    }
    virtual void aboutToReset() = 0;
    virtual void resetDone() = 0;
};

template <class Row> class ListTable {
public:
    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const Row& at(std::size_t i) const { return m_rows.at(i); }
    const std::vector<Row>& rows() const { return m_rows; }

    void add(Row row) {
        int pos = static_cast<int>(m_rows.size());
        if (m_observer) m_observer->rowsAboutToBeInserted(pos, pos);
        m_rows.push_back(std::move(row));
        if (m_observer) m_observer->rowsInserted(pos, pos);
    }

    // Appends many rows with one notification.
    void addAll(std::vector<Row> rows) {
        if (rows.empty()) return;
        int first = static_cast<int>(m_rows.size());
        int last = first + static_cast<int>(rows.size()) - 1;
        if (m_observer) m_observer->rowsAboutToBeInserted(first, last);
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        if (m_observer) m_observer->rowsInserted(first, last);
    }

    // Replaces a row in place (a rename, a refreshed size).
    template <class F> void modify(std::size_t i, F&& change) {
        change(m_rows.at(i));
        if (m_observer) m_observer->rowChanged(static_cast<int>(i));
    }

    // Changes every row in place with one notification (cells only; the order stays).
    template <class F> void modifyAll(F&& change) {
        for (Row& r : m_rows)
            change(r);
        if (m_observer && !m_rows.empty()) m_observer->rowsChanged(0, static_cast<int>(m_rows.size()) - 1);
    }

    void removeAt(std::size_t i) {
        if (i >= m_rows.size()) return;
        if (m_observer) m_observer->rowsAboutToBeRemoved(static_cast<int>(i), static_cast<int>(i));
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_observer) m_observer->rowsRemoved(static_cast<int>(i), static_cast<int>(i));
    }

    void clear() {
        if (m_observer) m_observer->aboutToReset();
        m_rows.clear();
        if (m_observer) m_observer->resetDone();
    }

    const SortDefinition& sortDefinition() const { return m_sort; }
    void setSortDefinition(SortDefinition def) { m_sort = std::move(def); }

    // Applies the stored sort definition.
    void sort() { sortBy(m_sort); }

    void sortBy(const SortDefinition& def) {
        if (m_observer) m_observer->layoutAboutToChange();
        RowSorter sorter;
        std::vector<std::uint32_t> order = sorter.order(
            m_rows.size(), def, [&](std::size_t i) { return m_rows[i].cell(def.key); },
            [&](std::size_t i) -> const std::string& { return m_rows[i].text(); });
        // Each row moves once, along the cycles of the new order; a placed row is marked by
        // order[i] == i.
        for (std::size_t start = 0; start < order.size(); ++start) {
            if (order[start] == start) continue;
            Row held = std::move(m_rows[start]);
            std::size_t to = start;
            while (order[to] != start) {
                const std::size_t from = order[to];
                m_rows[to] = std::move(m_rows[from]);
                order[to] = static_cast<std::uint32_t>(to);
                to = from;
            }
            m_rows[to] = std::move(held);
            order[to] = static_cast<std::uint32_t>(to);
        }
        if (m_observer) m_observer->layoutChanged();
    }

    // Index of the first row in [from, to] whose text matches, -1 when none.
    long find(std::string_view text, std::size_t from, std::size_t to) const {
        if (m_rows.empty()) return -1;
        to = std::min(to, m_rows.size() - 1);
        for (std::size_t i = from; i <= to; ++i)
            if (textMatches(m_rows[i].text(), text)) return static_cast<long>(i);
        return -1;
    }

    void setObserver(ListObserver* observer) { m_observer = observer; }

private:
    std::vector<Row> m_rows;
    SortDefinition m_sort;
    ListObserver* m_observer = nullptr;
};
