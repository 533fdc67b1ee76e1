/*
 * Holds the navigation lists' keys, labels and selection, and the stepping of that selection. It
 * fills the lists and the editor's completion data from a catalog and builds each table's key and
 * label. It also caches grid column widths whenever query results are stored.
 */
#include "ui/table_view/table_view.hpp"

#include <limits>

#include "ui/table_view/autocomplete_index.hpp"
#include "ui/table_view/draw_grid.hpp"
#include "ui/table_view/nav_label.hpp"

namespace fw::ui {

// A new non-empty list selects its first entry; an empty one clears the selection and the offset.
void NavList::set_items(std::vector<std::string> new_keys, std::vector<std::string> new_labels) {
  if (new_keys.empty()) {
    selected.reset();
    offset = 0;
  } else {
    selected = 0;
  }
  keys = std::move(new_keys);
  labels = std::move(new_labels);
}

// The selection may lie past the end, since select_next steps without knowing the length; then
// there is no key.
const std::string* NavList::selected_key() const {
  if (!selected || *selected >= keys.size()) return nullptr;
  return &keys[*selected];
}

// Saturates at the largest index instead of wrapping to 0.
void select_next(std::optional<std::size_t>& selected) {
  if (!selected) {
    selected = 0;
  } else if (*selected < std::numeric_limits<std::size_t>::max()) {
    ++*selected;
  }
}

void select_previous(std::optional<std::size_t>& selected) {
  if (!selected) {
    // With nothing selected, stepping back starts from the far end.
    selected = std::numeric_limits<std::size_t>::max();
  } else if (*selected > 0) {
    --*selected;
  }
}

TableView TableView::create() {
  TableView view;
  view.clipboard = clipboard::open();
  return view;
}

void TableView::set_catalog(const Catalog& catalog) {
  auto fill = [](NavList& list, const std::vector<Table>& source) {
    std::vector<std::string> keys;
    std::vector<std::string> labels;
    keys.reserve(source.size());
    labels.reserve(source.size());
    for (const auto& t : source) {
      auto [key, label] = nav_entry(t);
      keys.push_back(std::move(key));
      labels.push_back(std::move(label));
    }
    list.set_items(std::move(keys), std::move(labels));
  };
  fill(nav.tables, catalog.tables);
  fill(nav.views, catalog.views);
  editor.table_names = qualified_names(catalog.tables);
  editor.view_names = qualified_names(catalog.views);
  editor.table_columns = table_column_lists(catalog.tables);
  // Built from the name and column lists that were just set.
  editor.completion = std::make_shared<const CompletionIndex>(editor.table_names, editor.view_names,
                                                              editor.table_columns);
  // Clearing the shown table makes the next load_selected_table read again, even if the same key
  // stays selected.
  browse.shown_table.reset();
  nav.filter.clear();
  nav.search_mode = false;
}

NavList& TableView::active_list() {
  if (nav.search_mode) return nav.filtered;
  return nav.views_tab ? nav.views : nav.tables;
}

const NavList& TableView::active_list() const {
  if (nav.search_mode) return nav.filtered;
  return nav.views_tab ? nav.views : nav.tables;
}

// ("public", "users", 42 rows) gives the key "public.users" and the label "users  42"; ("sales",
// "orders", count unknown) gives "sales.orders  ?".
std::pair<std::string, std::string> nav_entry(const Table& table) {
  std::string count = table.row_count ? std::to_string(*table.row_count) : "?";
  std::string key = table.schema + "." + table.name;
  std::string label = (table.schema == "public" ? table.name : key);
  label += NAV_COUNT_SEPARATOR;
  label += count;
  return {std::move(key), std::move(label)};
}

std::vector<std::string> qualified_names(const std::vector<Table>& tables) {
  std::vector<std::string> out;
  out.reserve(tables.size());
  for (const auto& t : tables) out.push_back(t.schema + "." + t.name);
  return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>> table_column_lists(
    const std::vector<Table>& tables) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  out.reserve(tables.size());
  for (const auto& t : tables) out.emplace_back(t.schema + "." + t.name, t.columns);
  return out;
}

// Widths are worked out once, when the results are stored, and in the same order as the sets, so
// result_widths()[k] belongs to set k when it is drawn.
void RunOutcome::set_results(std::optional<std::vector<QueryResult>> sets) {
  result_widths_.clear();
  if (sets) {
    result_widths_.reserve(sets->size());
    for (const auto& set : *sets) result_widths_.push_back(grid_widths(set.columns, set.rows, 0));
  }
  results_ = std::move(sets);
}

}  // namespace fw::ui
