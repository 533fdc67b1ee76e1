/*
 * Keeps the Browse grid and the navigation filter in step with the catalog. Tables are found by
 * their "schema.name" key in the Tables or Views list, chosen by the tab. The columns and rows
 * read through App's fetch_page or fetch_all replace the grid's. Loading a table or a page puts
 * the cursor back on row 0 and column 1.
 */
#include "ui/table_view/loads.hpp"

#include <algorithm>
#include <limits>

#include "app/app.hpp"
#include "ui/table_view/case_mapping.hpp"

namespace fw::ui {
namespace {

// The size check comes first: "public.users" matches schema "public" and name "users" only because
// 12 = 6 + 1 + 5.
bool key_equals(const Table& t, std::string_view key) {
  // "schema.name" compared without building it.
  return key.size() == t.schema.size() + 1 + t.name.size() && key.starts_with(t.schema) &&
         key[t.schema.size()] == '.' && key.ends_with(t.name);
}

// The shown key is resolved against the list of the current tab.
const std::vector<Table>& source_tables(const TableView& view, const Catalog& catalog) {
  return view.nav.views_tab ? catalog.views : catalog.tables;
}

// Returns the maximum instead of wrapping, so a huge page number gives the largest offset rather
// than a small one.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
    return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

void show_result(TableView& view, QueryResult result) {
  view.browse.columns = std::move(result.columns);
  view.browse.rows = std::move(result.rows);
}

}  // namespace

// An empty filter keeps every entry, because find("") returns 0. The key stands in as the label
// when the source has no labels, so keys and labels stay the same length; set_items then selects
// the first match.
void apply_filter(TableView& view) {
  const std::string needle = unicode_lower(view.nav.filter);
  const NavList& source = view.nav.views_tab ? view.nav.views : view.nav.tables;
  std::vector<std::string> keys;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < source.keys.size(); ++i) {
    const std::string& key = source.keys[i];
    if (unicode_lower(key).find(needle) == std::string::npos) continue;
    keys.push_back(key);
    labels.push_back(source.labels.empty() ? key : source.labels[i]);
  }
  view.nav.filtered.set_items(std::move(keys), std::move(labels));
}

// A linear scan; the first match wins.
const Table* find_table_by_key(const std::vector<Table>& tables, std::string_view key) {
  for (const auto& t : tables)
    if (key_equals(t, key)) return &t;
  return nullptr;
}

std::uint64_t shown_row_count(const TableView& view, const App& app) {
  if (!view.browse.shown_table || !app.catalog) return 0;
  const Table* t = find_table_by_key(source_tables(view, *app.catalog), *view.browse.shown_table);
  // 0 covers no shown table, no catalog, a key not found and an unknown count alike.
  return t != nullptr && t->row_count ? *t->row_count : 0;
}

// Data columns are counted from 1 here: the column is clamped to 1..columns.size(). With 3
// columns, a cursor on column 3 moved by +1 stays on column 3.
void move_cursor(TableView& view, std::int32_t row_delta, std::int32_t column_delta) {
  if (view.browse.rows.empty() || view.browse.columns.empty()) return;
  // Cursor values past the 32-bit range (a column pushed far right) saturate instead of
  // wrapping, so they land on the last row or column.
  constexpr std::int64_t MAX32 = std::numeric_limits<std::int32_t>::max();
  auto start = [&](std::size_t v) {
    return static_cast<std::int64_t>(std::min<std::size_t>(v, MAX32));
  };
  std::int64_t row = 0;
  std::int64_t col = 1;
  // A cursor that is missing either coordinate starts from row 0, column 1 before the move is
  // applied.
  if (view.browse.grid.selected && view.browse.grid.selected_column) {
    row = start(*view.browse.grid.selected);
    col = start(*view.browse.grid.selected_column);
  }
  const auto last_row =
      std::min<std::int64_t>(static_cast<std::int64_t>(view.browse.rows.size()) - 1, MAX32);
  const auto last_col =
      std::min<std::int64_t>(static_cast<std::int64_t>(view.browse.columns.size()), MAX32);
  row = std::clamp<std::int64_t>(row + row_delta, 0, last_row);
  col = std::clamp<std::int64_t>(col + column_delta, 1, last_col);
  view.browse.grid.selected = static_cast<std::size_t>(row);
  view.browse.grid.selected_column = static_cast<std::size_t>(col);
}

void load_selected_table(TableView& view, const App& app) {
  if (view.right_tab != RightTab::Browse) return;
  std::optional<std::string> key;
  if (const std::string* k = view.active_list().selected_key()) key = *k;
  // The same key, or none before and none now, reads nothing, so calling this after every keypress
  // costs no query.
  if (key == view.browse.shown_table) return;

  view.browse.page = 0;
  view.browse.grid.selected = 0;
  view.browse.grid.selected_column = 1;
  view.browse.shown_table = key;
  if (!key || !app.catalog) return;
  const Table* table = find_table_by_key(source_tables(view, *app.catalog), *key);
  if (table == nullptr) return;

  // With page_size 100, a known count of 250 reads only the first page; a count of 80, or an
  // unknown one, reads the whole table.
  if (table->row_count && *table->row_count > view.browse.page_size) {
    show_result(view, app.fetch_page(*table, 0, view.browse.page_size));
  } else {
    show_result(view, app.fetch_all(*table));
  }
}

void load_page(TableView& view, const App& app) {
  if (!view.browse.shown_table || !app.catalog) return;
  const Table* table =
      find_table_by_key(source_tables(view, *app.catalog), *view.browse.shown_table);
  if (table == nullptr) return;
  // The row offset is page × page_size, saturated.
  show_result(view, app.fetch_page(*table, saturating_mul(view.browse.page, view.browse.page_size),
                                   view.browse.page_size));
  view.browse.grid.selected = 0;
  view.browse.grid.selected_column = 1;
}

}  // namespace fw::ui
