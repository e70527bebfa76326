#pragma once
// A result list's controller over one ListTable: its rows as the grid, the writers and the printer
// read them, their sort (a title click) and the bar's search are the table's, the same for every
// kind of row. The controllers of the file rows and of the links derive from it.
#include "grid/GridRows.h"
#include "grid/ListTable.h"
#include "grid/ui/ListTableModel.h"
#include "lists/ListFind.h"
#include "lists/ui/ListController.h"

#include <memory>
#include <string>
#include <utility>

template <class Row> class ListTableController : public ListController {
public:
    ListTable<Row>& list() { return m_list; }
    const ListTable<Row>& list() const { return m_list; }
    ListTableModel<Row>& model() { return *m_model; }
    const ListTableModel<Row>& model() const { return *m_model; }

protected:
    // list (nullptr: the controller keeps its own) and view must outlive the controller; columns:
    // the grid's schema.
    ListTableController(const PaneDescriptor& pane, GridView& view, ListTable<Row>* list,
                        ColumnSchema columns, QObject* parent)
        : ListController(pane, view, parent), m_ownList(list ? nullptr : std::make_unique<ListTable<Row>>()),
          m_list(list ? *list : *m_ownList),
          m_model(std::make_unique<ListTableModel<Row>>(m_list, std::move(columns))) {
        setListModel(m_model.get());
    }

    std::size_t rowCount() const override { return m_list.size(); }
    const GridRows& gridRows() const override { return m_rows; }
    SortDefinition sortDefinition() const override { return m_list.sortDefinition(); }
    void sortRows(const SortDefinition& def) override {
        m_list.setSortDefinition(def);
        m_list.sort();
    }
    long findNext(long referenceRow, const std::string& text) const override {
        return findNextRow(m_list, referenceRow, text, pane().searchKey);
    }

private:
    // Declared before the model, which observes the table until it is destroyed: the table the
    // controller keeps goes last.
    std::unique_ptr<ListTable<Row>> m_ownList;
    ListTable<Row>& m_list;
    ListTableRows<Row> m_rows{m_list};
    std::unique_ptr<ListTableModel<Row>> m_model;
};
