#pragma once
// The grid rule shared by the Browse grid and the Query tab's result grid:
// column minimums from byte counts, the "#" header, numbered and striped rows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/cell_value.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/table.hpp"

namespace fw::ui {

// One "at least" constraint per grid column, "#" first. Widths are UTF-8 byte
// counts (not display widths) taken modulo 65536.
std::vector<widgets::Constraint> grid_widths(const std::vector<std::string>& columns,
                                             const std::vector<std::vector<CellValue>>& rows,
                                             std::size_t start);

widgets::Row grid_header(const std::vector<std::string>& columns);

// The most bytes of a value that a grid or a preview `width` cells wide can show: a
// value can be megabytes long, and laying all of it out at every frame costs that much
// time and memory for one line of it. Generous for combining marks.
std::size_t shown_bytes(std::uint16_t width);

// The first line of a text, cut to at most `max_bytes` at a character boundary.
std::string_view shown_prefix(std::string_view text, std::size_t max_bytes);

// Rows numbered from start + 1, every second one on STRIPE_BG; each value cut to
// `max_bytes` (see shown_bytes).
std::vector<widgets::Row> browse_rows(std::span<const std::vector<CellValue>> rows,
                                      std::size_t start, std::size_t max_bytes);
// The rows of a query result: numbered from 1.
std::vector<widgets::Row> result_rows(std::span<const std::vector<CellValue>> rows,
                                      std::size_t max_bytes);

// One shown cell of a value: its text's first line (cut to `max_bytes`), "null" dark
// gray italic, "[Blob]" dark gray.
widgets::TableCell value_cell(const CellValue& value, std::size_t max_bytes);

// The grid widget over these rows, boxed and titled, without its cursor.
widgets::Table grid_table(const std::vector<std::string>& columns, std::vector<widgets::Row> rows,
                          std::vector<widgets::Constraint> widths, widgets::Line title);

}  // namespace fw::ui
