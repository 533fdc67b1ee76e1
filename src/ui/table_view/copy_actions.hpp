#pragma once
// What the copy key and the copy menu put on the clipboard.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalog.hpp"
#include "app/cell_value.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {

// The copy menu's item at position p stands for the kind of value p.
enum class CopyKind : std::uint8_t {
  Value = 0,
  Row = 1,
  RowWithHeaders = 2,
  AllResults = 3,
  AllResultsWithHeaders = 4,
  CreateStatement = 5,
};

// Menu labels, indexed by kind value.
inline constexpr std::array<std::string_view, 6> COPY_KIND_LABELS = {
    "Value (current cell)",        "Row (tab-separated)",      "Row with headers",
    "All results (tab-separated)", "All results with headers", "CREATE statement (SQL)",
};

std::string_view copy_kind_label(CopyKind kind);

// The labels the copy menu lists on a tab, in kind order: five on Browse, six on
// Schema (the menu is never opened on Query; it gets the Browse five).
std::span<const std::string_view> copy_menu_labels(RightTab tab);

// The display text of a cell, as a new string.
std::string cell_text(const CellValue& cell);

// One line per row: the cells' display texts joined by tabs, nothing quoted.
std::vector<std::string> rows_to_tsv(const std::vector<std::vector<CellValue>>& rows);

// The text a kind would copy from the view's current state; empty when nothing would be.
std::string copy_text(const TableView& view, CopyKind kind, const Catalog& catalog);

// Copies the kind's text; an empty text or a missing clipboard copies nothing.
// Throws AppError when the clipboard refuses the text.
void copy_selection(const TableView& view, CopyKind kind, const Catalog& catalog);

// Copies the cell under the grid cursor, also when its text is empty. Throws AppError
// when the clipboard refuses the text.
void yank_cell(const TableView& view);

}  // namespace fw::ui
