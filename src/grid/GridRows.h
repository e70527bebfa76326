#pragma once
// The rows of a grid as the writers and the printer read them, whatever holds them: each row's text
// and cells by key, in display order, and its indentation level.
#include "grid/CellValue.h"
#include "grid/ListTable.h"

#include <cstddef>
#include <string>
#include <string_view>

class GridRows {
public:
    virtual ~GridRows() = default;
    virtual std::size_t rowCount() const = 0;
    virtual const std::string& rowText(std::size_t row) const = 0;
    virtual CellValue cell(std::size_t row, std::string_view key) const = 0;
    // Levels below the first shown level (tree rows); list rows are all 0.
    virtual int level(std::size_t) const { return 0; }
};

// The rows of a result list, read where they are.
template <class Row> class ListTableRows final : public GridRows {
public:
    explicit ListTableRows(const ListTable<Row>& list) : m_list(list) {}
    std::size_t rowCount() const override { return m_list.size(); }
    const std::string& rowText(std::size_t row) const override { return m_list.rows()[row].text(); }
    CellValue cell(std::size_t row, std::string_view key) const override {
        return m_list.rows()[row].cell(key);
    }

private:
    const ListTable<Row>& m_list;
};
