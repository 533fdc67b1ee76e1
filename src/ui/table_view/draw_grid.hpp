#pragma once
// The grid rule shared by the Browse grid and the Query tab's result grid:
// column minimums from byte counts, the "#" header, numbered and striped rows.
#include <cstddef>
#include <string>
#include <vector>

#include "app/cell_value.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/table.hpp"

namespace fw::ui {

// One "at least" constraint per grid column, "#" first. Widths are UTF-8 byte
// counts (not display widths) taken modulo 65536.
std::vector<widgets::Constraint> grid_widths(const std::vector<std::string>& columns,
                                             const std::vector<std::vector<CellValue>>& rows, std::size_t start);

widgets::Row grid_header(const std::vector<std::string>& columns);

// Rows numbered from start + 1, every second one on STRIPE_BG.
std::vector<widgets::Row> browse_rows(const std::vector<std::vector<CellValue>>& rows, std::size_t start);
// The rows of a query result: numbered from 1.
std::vector<widgets::Row> result_rows(const std::vector<std::vector<CellValue>>& rows);

// One shown cell of a value: text as is, "null" dark gray italic, "[Blob]" dark gray.
widgets::TableCell value_cell(const CellValue& value);

// The grid widget over these rows, boxed and titled, without its cursor.
widgets::Table grid_table(const std::vector<std::string>& columns, std::vector<widgets::Row> rows,
                          std::vector<widgets::Constraint> widths, widgets::Line title);

}  // namespace fw::ui
