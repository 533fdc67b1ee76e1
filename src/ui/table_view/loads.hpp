#pragma once
// The search filter, table lookups by key, the grid cursor and the reads that fill the
// Browse grid. Reads run inline: they return when the rows are in or throw AppError.
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/catalog.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw {
class App;
}

namespace fw::ui {

// Rebuilds `filtered` from `filter`: entries of the Tables or Views list whose key,
// lower-cased, contains the lower-cased filter.
void apply_filter(TableView& view);

// The first table whose "schema.name" equals `key`, or nullptr.
const Table* find_table_by_key(const std::vector<Table>& tables, std::string_view key);

// The connect-time row count of the shown table; 0 when unknown.
std::uint64_t shown_row_count(const TableView& view, const App& app);

// Moves the grid cursor by rows and columns, kept inside the page and the data columns.
void move_cursor(TableView& view, std::int32_t row_delta, std::int32_t column_delta);

// Shows the table selected in the active list from its first page, unless it is already
// shown or the Browse tab is not up. Throws the read's AppError.
void load_selected_table(TableView& view, const App& app);

// Reads page `page` of the shown table. Throws the read's AppError.
void load_page(TableView& view, const App& app);

}  // namespace fw::ui
