/*
 * Tests the navigation and grid state of TableView. It covers the keys and labels of list entries,
 * NavList selection, loading a catalog, case-insensitive filtering over Unicode, finding the
 * selected catalog table, and clamped cursor moves. sample_catalog supplies two tables whose keys
 * differ only in case, a table with an unknown row count, one with a count of 0, and a single
 * view. Several tests reuse it, so their expected keys follow its order.
 */
#include "ui/table_view/table_view.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "ui/table_view/draw_parts.hpp"
#include "ui/table_view/loads.hpp"

namespace fw::ui {
namespace {

// Takes schema before name, although Table itself is built with the name first and an empty third
// field.
Table table(std::string schema, std::string name, std::optional<std::uint64_t> count,
            std::vector<std::string> columns = {}) {
  return Table{std::move(name), std::move(schema), "", count, std::move(columns)};
}

Catalog sample_catalog() {
  Catalog c;
  c.tables = {table("public", "orders", 42, {"id", "total"}),
              table("public", "users", std::nullopt, {"id"}), table("Public", "users", 7),
              table("sales", "ORDERS", 0)};
  c.views = {table("report", "v_sales", std::nullopt, {"x"})};
  return c;
}

// The key is always schema.name. The label drops the schema only when it is exactly "public", so
// case and trailing spaces matter, and then gives two spaces and the row count, or "?" when the
// count is unknown.
TEST(NavEntry, KeyAndLabel) {
  struct Case {
    Table t;
    std::string key, label;
  };
  const std::vector<Case> cases = {
      {table("public", "users", 42), "public.users", "users  42"},
      {table("report", "v_sales", std::nullopt), "report.v_sales", "report.v_sales  ?"},
      {table("Public", "t", 0), "Public.t", "Public.t  0"},
      {table("public ", "t", 18446744073709551615u), "public .t",
       "public .t  18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(nav_entry(c.t), std::pair(c.key, c.label)) << c.key;
}

// set_items selects index 0 of a non-empty list but keeps the offset. An empty list clears the
// selection and resets the offset to 0. selected_key returns nullptr for an index past the end.
TEST(NavList, SetItemsAndMoves) {
  NavList l;
  l.offset = 3;
  l.set_items({"a", "b"}, {"A", "B"});
  EXPECT_EQ(l.selected, 0u);
  EXPECT_EQ(l.offset, 3u);
  EXPECT_EQ(*l.selected_key(), "a");
  l.selected = 2;
  EXPECT_EQ(l.selected_key(), nullptr);
  l.set_items({}, {});
  EXPECT_FALSE(l.selected.has_value());
  EXPECT_EQ(l.offset, 0u);

  // Neither call wraps: from no selection, next gives 0 and previous gives MAX, and each then
  // stays where it is.
  constexpr auto MAX = std::numeric_limits<std::size_t>::max();
  std::optional<std::size_t> s;
  select_next(s);
  EXPECT_EQ(s, 0u);
  select_previous(s);
  EXPECT_EQ(s, 0u);
  s.reset();
  select_previous(s);
  EXPECT_EQ(s, MAX);
  select_next(s);
  EXPECT_EQ(s, MAX);
}

// set_catalog clears the shown table, search mode and filter but leaves loaded rows alone.
TEST(SetCatalog, FillsListsAndNames) {
  auto view = TableView{};
  view.browse.shown_table = "x";
  view.nav.search_mode = true;
  view.nav.filter = "abc";
  view.browse.rows = {{CellValue::text("kept")}};
  auto cat = sample_catalog();
  view.set_catalog(cat);
  EXPECT_EQ(view.nav.tables.keys, (std::vector<std::string>{"public.orders", "public.users",
                                                            "Public.users", "sales.ORDERS"}));
  EXPECT_EQ(
      view.nav.tables.labels,
      (std::vector<std::string>{"orders  42", "users  ?", "Public.users  7", "sales.ORDERS  0"}));
  EXPECT_EQ(view.nav.tables.selected, 0u);
  EXPECT_EQ(view.nav.views.selected, 0u);
  EXPECT_EQ(view.editor.table_names, view.nav.tables.keys);
  EXPECT_EQ(view.editor.view_names, std::vector<std::string>{"report.v_sales"});
  // Only the four tables give column lists, in catalog order; the view adds none.
  ASSERT_EQ(view.editor.table_columns.size(), 4u);  // views have none
  EXPECT_EQ(view.editor.table_columns[0].second, (std::vector<std::string>{"id", "total"}));
  EXPECT_FALSE(view.browse.shown_table.has_value());
  EXPECT_FALSE(view.nav.search_mode);
  EXPECT_TRUE(view.nav.filter.empty());
  EXPECT_EQ(view.browse.rows.size(), 1u);  // nothing loaded or cleared

  TableView empty;
  empty.set_catalog(Catalog{});
  EXPECT_FALSE(empty.nav.tables.selected.has_value());
  EXPECT_FALSE(empty.nav.views.selected.has_value());
  EXPECT_TRUE(empty.editor.table_columns.empty());

  // With no views the views list has no selection and its offset returns to 0.
  Catalog no_views = cat;
  no_views.views.clear();
  TableView v2;
  v2.nav.views.offset = 4;
  v2.set_catalog(no_views);
  EXPECT_FALSE(v2.nav.views.selected.has_value());
  EXPECT_EQ(v2.nav.views.offset, 0u);
}

TEST(TableViewCreate, InitialValues) {
  TableView v = TableView::create();  // with or without a display
  EXPECT_EQ(v.browse.page_size, PAGE_SIZE);
  EXPECT_EQ(v.right_tab, RightTab::Browse);
  EXPECT_FALSE(v.browse.grid.selected || v.browse.grid.selected_column ||
               v.editor.suggestion_index || v.copy_menu.selected);
  EXPECT_FALSE(v.nav.views_tab || v.nav.search_mode || v.copy_menu_open);
}

TEST(ApplyFilter, MatchesKeysCaseInsensitively) {
  auto cat = sample_catalog();
  TableView v;
  v.set_catalog(cat);
  struct Case {
    std::string filter;
    std::vector<std::string> keys;
  };
  // Matching is a case-insensitive substring test on the key, so "." matches every key and "C.U"
  // spans the dot in public.users and Public.users.
  const std::vector<Case> cases = {
      {"ORD", {"public.orders", "sales.ORDERS"}},
      {"public", {"public.orders", "public.users", "Public.users"}},
      {".", v.nav.tables.keys},
      {"", v.nav.tables.keys},
      {"C.U", {"public.users", "Public.users"}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    v.nav.filter = c.filter;
    // The offset is set to 2 before each filter; the checks show it returns to 0 when nothing
    // matches.
    v.nav.filtered.offset = 2;
    apply_filter(v);
    EXPECT_EQ(v.nav.filtered.keys, c.keys) << c.filter;
    EXPECT_EQ(v.nav.filtered.selected,
              c.keys.empty() ? std::nullopt : std::optional<std::size_t>(0));
    if (c.keys.empty()) {
      EXPECT_EQ(v.nav.filtered.offset, 0u);
    }
  }
  v.nav.filter = "orders";
  apply_filter(v);
  EXPECT_EQ(v.nav.filtered.labels, (std::vector<std::string>{"orders  42", "sales.ORDERS  0"}));
  // With views_tab set, the filter reads the views list instead of the tables.
  v.nav.views_tab = true;
  v.nav.filter = "V_S";
  apply_filter(v);
  EXPECT_EQ(v.nav.filtered.keys, std::vector<std::string>{"report.v_sales"});

  // A list without labels pairs each key with itself.
  v.nav.views.labels.clear();
  apply_filter(v);
  EXPECT_EQ(v.nav.filtered.labels, std::vector<std::string>{"report.v_sales"});
}

TEST(ApplyFilter, UnicodeLowerCase) {
  TableView v;
  // The items have no labels. Lowercasing keeps accents ("ΆΡ" matches nothing), both sigma forms
  // match "Σ", and "i" with a combining dot matches "İ".
  v.nav.tables.set_items({"s.ÄRGER", "s.ΟΔΟΣ", "s.İx"}, {});
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"är", {"s.ÄRGER"}}, {"ΆΡ", {}}, {"οδος", {"s.ΟΔΟΣ"}}, {"ΟΔΟς", {"s.ΟΔΟΣ"}}, {"i̇x", {"s.İx"}},
  };
  for (const auto& [f, keys] : cases) {
    v.nav.filter = f;
    apply_filter(v);
    EXPECT_EQ(v.nav.filtered.keys, keys) << f;
  }
}

// Index 2 is Public.users. In search mode the lookup reads the filtered list, which set_catalog
// left empty. find_table_by_key needs the exact key, dot included.
TEST(SelectedTable, ByActiveList) {
  auto cat = sample_catalog();
  TableView v;
  v.set_catalog(cat);
  v.nav.tables.selected = 2;
  EXPECT_EQ(selected_catalog_table(v, cat), &cat.tables[2]);
  v.nav.views_tab = true;
  EXPECT_EQ(selected_catalog_table(v, cat), &cat.views[0]);
  v.nav.search_mode = true;  // filtered is empty
  EXPECT_EQ(selected_catalog_table(v, cat), nullptr);
  EXPECT_EQ(find_table_by_key(cat.tables, "public.users"), &cat.tables[1]);
  EXPECT_EQ(find_table_by_key(cat.tables, "publicusers"), nullptr);
  EXPECT_EQ(find_table_by_key(cat.tables, "public.user"), nullptr);
}

TEST(MoveCursor, StaysInsidePageAndDataColumns) {
  constexpr auto MAX = std::numeric_limits<std::size_t>::max();
  struct Case {
    std::optional<std::size_t> row, col;
    int dr, dc;
    std::size_t want_row, want_col;
  };
  // The grid has three rows and three data columns. A move is applied and then clamped to rows 0
  // to 2 and columns 1 to 3, and an empty position counts as 0. So {MAX, 1, -1} gives row 2, {0,
  // 0, 1, 0} gives (1, 1), and {0, 20} gives column 3.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, 0, 0, 0, 1},
      {std::nullopt, 2, 1, 0, 1, 1},
      {1, 2, 1, 0, 2, 2},
      {2, 2, 5, 0, 2, 2},
      {1, 1, -5, -5, 0, 1},
      {0, 0, 1, 0, 1, 1},
      {0, 20, 1, 0, 1, 3},
      {0, MAX, 0, 0, 0, 3},
      {MAX, 1, -1, 0, 2, 1},
  };
  for (const auto& c : cases) {
    TableView v;
    v.browse.columns = {"a", "b", "c"};
    v.browse.rows.assign(3, {});
    v.browse.grid.selected = c.row;
    v.browse.grid.selected_column = c.col;
    move_cursor(v, c.dr, c.dc);
    EXPECT_EQ(v.browse.grid.selected, c.want_row);
    EXPECT_EQ(v.browse.grid.selected_column, c.want_col);
  }
  // With no rows the move leaves no row selected.
  TableView empty;
  empty.browse.columns = {"a"};
  move_cursor(empty, 1, 1);
  EXPECT_FALSE(empty.browse.grid.selected.has_value());
}

}  // namespace
}  // namespace fw::ui
