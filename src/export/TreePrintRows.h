#pragma once
// The rows a tree print shows, chosen over the folder tree without copying it: every root row or
// one branch, either as the tree shows them now (a row's children only when it is open) or opened
// down to a number of levels below the first printed row. Levels count from the first printed row,
// which is level 0 of the print.
#include "grid/FolderTree.h"
#include "grid/GridRows.h"

#include <functional>
#include <vector>

// The levels choice "as the tree shows the rows now".
inline constexpr int kPrintAsShown = -1;

class TreePrintRows final : public GridRows {
public:
    // branch kNoNode: every root row with its rows. levels: kPrintAsShown, or n >= 0 to print the
    // rows at most n levels below the first printed row (the print opens every row above them).
    TreePrintRows(const FolderTree& tree, NodeId branch, int levels);

    // Chooses the rows, depth first, each folder before its children. step(expansions) runs after
    // every chosen row with the number of rows the print opened so far (never for rows shown open
    // already); false from it stops, keeping the rows chosen so far. False when stopped.
    bool collect(const std::function<bool(int expansions)>& step = {});

    NodeId node(std::size_t row) const { return m_rows[row].node; }
    // True when the row's children follow it in the print.
    bool opened(std::size_t row) const { return m_rows[row].opened; }
    int expansions() const { return m_expansions; }

    std::size_t rowCount() const override { return m_rows.size(); }
    const std::string& rowText(std::size_t row) const override { return m_tree.node(node(row)).text; }
    CellValue cell(std::size_t row, std::string_view key) const override {
        return m_tree.cell(node(row), key);
    }
    int level(std::size_t row) const override {
        return static_cast<int>(m_tree.node(node(row)).level - m_baseLevel);
    }

private:
    struct Row {
        NodeId node;
        bool opened;
    };

    const FolderTree& m_tree;
    NodeId m_branch;
    int m_levels;
    std::uint32_t m_baseLevel = 0;
    std::vector<Row> m_rows;
    int m_expansions = 0;
};
