/*
 * Checks how table view data becomes clipboard text. copy_kind_label and copy_menu_labels name the
 * kinds, and cell_text and rows_to_tsv turn cells and rows into tab-separated text. copy_text
 * picks the text for a kind from the grid selection, and copy_selection and yank_cell send it on.
 * Writes go to a RecordingClipboard, which records or refuses each one.
 */
#include "ui/table_view/copy_actions.hpp"

#include <gtest/gtest.h>

#include "app/app_error.hpp"
#include "fakes.hpp"

namespace fw::ui {
namespace {

CellValue t(const char* s) { return CellValue::text(s); }

// Columns id and name, rows (1, a) and (2, NULL), cursor on row 1 column 1.
TableView small_page() {
  TableView v;
  v.browse.columns = {"id", "name"};
  v.browse.rows = {{t("1"), t("a")}, {t("2"), CellValue::null()}};
  v.browse.grid.selected = 1;
  // Grid column 1 maps to cell 0, as the "value" case shows: row 1, column 1 gives "2".
  v.browse.grid.selected_column = 1;
  return v;
}

TEST(CopyKind, LabelsAndMenus) {
  EXPECT_EQ(copy_kind_label(CopyKind::Value), "Value (current cell)");
  EXPECT_EQ(copy_kind_label(CopyKind::AllResultsWithHeaders), "All results with headers");
  EXPECT_EQ(copy_kind_label(CopyKind::CreateStatement), "CREATE statement (SQL)");
  // The Browse menu has five entries and the Schema menu six, the sixth being the CREATE
  // statement.
  EXPECT_EQ(copy_menu_labels(RightTab::Browse).size(), 5u);
  EXPECT_EQ(copy_menu_labels(RightTab::Schema).size(), 6u);
  EXPECT_EQ(copy_menu_labels(RightTab::Schema)[5], "CREATE statement (SQL)");
}

TEST(CellText, DisplayTexts) {
  // NULL shows as "null" and blobs as "[Blob]". Tabs and line feeds in text pass through
  // unescaped.
  EXPECT_EQ(cell_text(CellValue::null()), "null");
  EXPECT_EQ(cell_text(CellValue::blob("\\x00ff")), "[Blob]");
  EXPECT_EQ(cell_text(t("a\tb\nc")), "a\tb\nc");
  // One string per row, with cells joined by tabs; an empty row gives an empty string.
  EXPECT_EQ(rows_to_tsv({{t("x"), CellValue::null()}, {}, {t("a\tb")}}),
            (std::vector<std::string>{"x\tnull", "", "a\tb"}));
}

TEST(CopyText, EachKindOnASmallPage) {
  Catalog cat;
  struct Case {
    const char* name;
    std::optional<std::size_t> row, col;
    CopyKind kind;
    std::string want;
  };
  // Column 2 of row 1 is its NULL, and column 3 lies past the two cells. Row copies the whole row
  // even when the column is past the cells, but copies nothing without a column. Past the rows,
  // the header kind still gives its header line.
  const std::vector<Case> cases = {
      {"value", 1, 1, CopyKind::Value, "2"},
      {"value of null", 1, 2, CopyKind::Value, "null"},
      {"value on row-number column", 0, 0, CopyKind::Value, "1"},
      {"value past the cells", 0, 3, CopyKind::Value, ""},
      {"value past the rows", 2, 1, CopyKind::Value, ""},
      {"value without column", 0, std::nullopt, CopyKind::Value, ""},
      {"row", 0, 2, CopyKind::Row, "1\ta"},
      {"row past the cells still copies", 1, 9, CopyKind::Row, "2\tnull"},
      {"row past the rows", 5, 1, CopyKind::Row, ""},
      {"row without column", 0, std::nullopt, CopyKind::Row, ""},
      {"row with headers", 0, 1, CopyKind::RowWithHeaders, "id\tname\n1\ta"},
      {"row with headers past the rows", 5, 1, CopyKind::RowWithHeaders, "id\tname\n"},
      {"row with headers without column", 0, std::nullopt, CopyKind::RowWithHeaders, ""},
      {"all", std::nullopt, std::nullopt, CopyKind::AllResults, "1\ta\n2\tnull"},
      {"all with headers", std::nullopt, std::nullopt, CopyKind::AllResultsWithHeaders,
       "id\tname\n1\ta\n2\tnull"},
      {"create statement, no table selected", 0, 1, CopyKind::CreateStatement, ""},
  };
  // Each case starts from a fresh page and changes only the selection.
  for (const auto& c : cases) {
    auto v = small_page();
    v.browse.grid.selected = c.row;
    v.browse.grid.selected_column = c.col;
    EXPECT_EQ(copy_text(v, c.kind, cat), c.want) << c.name;
  }
}

TEST(CopyText, EmptyPage) {
  Catalog cat;
  TableView v;
  v.browse.columns = {"id", "name"};
  // With no rows the plain kind gives nothing, while the header kind still gives the header line
  // and a line feed, even with no columns.
  EXPECT_EQ(copy_text(v, CopyKind::AllResults, cat), "");
  EXPECT_EQ(copy_text(v, CopyKind::AllResultsWithHeaders, cat), "id\tname\n");
  v.browse.columns.clear();
  EXPECT_EQ(copy_text(v, CopyKind::AllResultsWithHeaders, cat), "\n");
}

TEST(CopyText, CreateStatementLooksUpTheActiveList) {
  Catalog cat;
  cat.tables = {Table{"t", "public", "", 1, {}}};
  cat.views = {Table{"t", "public", "CREATE VIEW t AS SELECT 1", 1, {}}};
  TableView v;
  // set_catalog fills the nav lists from the catalog, and the tables list is active at first.
  v.set_catalog(cat);
  EXPECT_EQ(copy_text(v, CopyKind::CreateStatement, cat), "");  // catalog tables carry no sql
  // Switching to the views list makes the same selection read the view's SQL.
  v.nav.views_tab = true;
  EXPECT_EQ(copy_text(v, CopyKind::CreateStatement, cat), "CREATE VIEW t AS SELECT 1");
  // An index past the list yields no text.
  v.nav.views.selected = 1;  // past the end before a draw
  EXPECT_EQ(copy_text(v, CopyKind::CreateStatement, cat), "");
}

TEST(Copy, YankSetsEmptyTextWhileValueLeavesTheClipboard) {
  std::vector<std::string> log;
  Catalog cat;
  auto v = small_page();
  v.clipboard = std::make_unique<test::RecordingClipboard>(&log);
  // For an empty value, copy_selection writes nothing, while yank_cell writes the empty string.
  v.browse.rows[1][0] = t("");
  copy_selection(v, CopyKind::Value, cat);
  EXPECT_TRUE(log.empty());
  yank_cell(v);
  EXPECT_EQ(log, std::vector<std::string>{""});
  v.browse.rows[1][0] = t("tab\there\nline");
  yank_cell(v);
  copy_selection(v, CopyKind::Row, cat);
  // The log keeps the order of writes. Row joins the cell with the NULL shown as "null".
  EXPECT_EQ(log, (std::vector<std::string>{"", "tab\there\nline", "tab\there\nline\tnull"}));
  v.browse.grid.selected_column.reset();
  // With no column selected, yank_cell writes nothing.
  yank_cell(v);
  EXPECT_EQ(log.size(), 3u);
}

TEST(Copy, WithoutClipboardEverythingSucceeds) {
  Catalog cat;
  auto v = small_page();
  // Each number from 0 to 5 cast to a CopyKind returns without throwing when no clipboard is set.
  for (std::uint8_t k = 0; k <= 5; ++k) EXPECT_NO_THROW(copy_selection(v, CopyKind(k), cat));
  EXPECT_NO_THROW(yank_cell(v));
}

TEST(Copy, RefusedWriteIsAnAppErrorWithTheClipboardText) {
  std::vector<std::string> log;
  Catalog cat;
  auto v = small_page();
  // This clipboard throws a Refused error on every write.
  v.clipboard = std::make_unique<test::RecordingClipboard>(&log, true);
  for (int i = 0; i < 2; ++i) {
    try {
      if (i == 0)
        yank_cell(v);
      else
        copy_selection(v, CopyKind::AllResults, cat);
      ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
      // The AppError shows the clipboard's message and names the Refused kind in its debug text.
      // ADD_FAILURE marks a call that did not throw.
      EXPECT_EQ(e.display_text(), "the selection was taken");
      EXPECT_NE(e.debug_description().find("Refused"), std::string::npos) << e.debug_description();
    }
  }
}

}  // namespace
}  // namespace fw::ui
