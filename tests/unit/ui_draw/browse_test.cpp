// The Browse grid, its preview and scrollbar, and the Schema text.
#include <gtest/gtest.h>

#include "screen.hpp"
#include "ui/palette.hpp"
#include "ui/table_view/draw_grid.hpp"

namespace fw::ui::test {
namespace {

using fw::widgets::Constraint;
using fw::widgets::Modifier;

// Every test here starts from the sample catalog with its first table's row_count set to 1600, and
// with Browse showing public.users with the columns id and name. The title tests expect "of 1600
// rows" even though SetUp changes the count after state_for has run, so the count comes from the
// catalog passed to render, not from the state.
struct BrowseFixture : ::testing::Test {
  Catalog catalog = sample_catalog();
  UiState state = state_for(catalog);
  // A reference into state: when a test assigns a new UiState to state, v still names that
  // object's table_view.
  TableView& v = state.table_view;

  void SetUp() override {
    catalog.tables[0].row_count = 1600;
    v.browse.shown_table = "public.users";
    v.browse.columns = {"id", "name"};
  }
};

TEST_F(BrowseFixture, ThirdPageNumbersStripesCursorAndPreviewOnRowNumbers) {
  for (int i = 0; i < 500; ++i) {
    // Five hundred rows make one full page. Index 1 has a null name so the stripe and null styling
    // can be checked on the second row, and every other row is text.
    v.browse.rows.push_back(
        i == 1 ? std::vector<CellValue>{CellValue::text("1002"), CellValue::null()}
               : text_row({std::to_string(1001 + i), "user " + std::to_string(i)}));
  }
  // Page 2 with the cursor on the first row and on grid column 0, the "#" column that holds row
  // numbers.
  v.browse.page = 2;
  v.browse.grid.selected = 0;
  v.browse.grid.selected_column = 0;
  const auto buf = render(state, catalog, 120, 36);

  // The range is derived as page 2 × 500 + 1 = 1001 up to 1001 + 500 − 1 = 1500, and the total
  // 1600 is the catalog count. Offset +1 is the "u" of "users", drawn ACCENT and bold, and +8 is
  // the first "─", drawn DARK_GRAY. The cell just before the title is the box's top-left corner.
  const auto title = find(buf, " users ── 1001-1500 of 1600 rows · 2 cols ");
  ASSERT_TRUE(title) << row(buf, 4);
  EXPECT_EQ(buf.at(title->x + 1, title->y).fg, ACCENT);
  EXPECT_TRUE(buf.at(title->x + 1, title->y).modifier.contains(Modifier::BOLD));
  EXPECT_EQ(buf.at(title->x + 8, title->y).fg, DARK_GRAY);
  EXPECT_EQ(buf.at(title->x - 1, title->y).symbol, "╭");

  // Header one row below the box's inner margin, then the rows.
  const auto header = find(buf, "#");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->y, title->y + 2);
  EXPECT_EQ(buf.at(header->x, header->y).fg, DARK_GRAY);
  EXPECT_TRUE(
      buf.at(header->x, header->y).modifier.contains(Modifier::BOLD | Modifier::UNDERLINED));
  // The match begins at the box's left border; adding 2 skips the border and a blank to land on
  // the "1" of 1001, which must sit under the "#" header.
  auto first = find(buf, "│ 1001 ");
  ASSERT_TRUE(first);
  first->x += 2;
  EXPECT_EQ(first->y, header->y + 1);
  EXPECT_EQ(first->x, header->x);
  EXPECT_EQ(buf.at(first->x, first->y).fg, DARK_GRAY);
  // REVERSED is checked on the row number cell, and the next check makes sure the id cell of the
  // same row is not reversed, so only the selected grid column is marked.
  EXPECT_TRUE(buf.at(first->x, first->y).modifier.contains(Modifier::REVERSED))
      << "cursor on the # column";
  const auto id_header = find(buf, "id ");
  ASSERT_TRUE(id_header);
  EXPECT_FALSE(buf.at(id_header->x, first->y).modifier.contains(Modifier::REVERSED));
  // Striping goes by row: row 0 keeps the reset background and row 1 gets STRIPE_BG.
  EXPECT_EQ(buf.at(first->x, first->y).bg, fw::widgets::Color::reset());
  EXPECT_EQ(buf.at(first->x, first->y + 1).bg, STRIPE_BG) << "every second row is striped";
  // The null placed at index 1 shows as the word "null" in DARK_GRAY italic, on the second row.
  const auto null_cell = find(buf, "null ");
  ASSERT_TRUE(null_cell);
  EXPECT_EQ(null_cell->y, first->y + 1);
  EXPECT_EQ(buf.at(null_cell->x, null_cell->y).fg, DARK_GRAY);
  EXPECT_TRUE(buf.at(null_cell->x, null_cell->y).modifier.contains(Modifier::ITALIC));
  const auto name = find(buf, "user 0");
  ASSERT_TRUE(name);
  EXPECT_EQ(buf.at(name->x, name->y).fg, BLUE) << "the box style covers text cells";

  // Cursor on column 0 previews data column 1.
  const auto preview = find(buf, " Preview (1001,1) │ id");
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->y, 27) << "the last three rows of the content, two rows in";
  EXPECT_EQ(buf.at(preview->x + 1, preview->y).fg, ACCENT);
  EXPECT_EQ(buf.at(preview->x + 9, preview->y).fg, DARK_GRAY);
  EXPECT_EQ(buf.at(preview->x + 21, preview->y).fg, ACCENT);
  // The preview's value sits one row below its title, after the box border, in GRAY.
  const auto value = find(buf, "│1001");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->y, 28);
  EXPECT_EQ(buf.at(value->x + 1, 28).fg, GRAY);

  // Scrollbar right of the grid: arrows, thumb near the top for row 1001 of 1600.
  EXPECT_EQ(state.table_view.browse.scrollbar.content_length, 1600u);
  EXPECT_EQ(state.table_view.browse.scrollbar.position, 1000u);
  // The up arrow sits on the box's title row, and the cell under it, in DARK_GRAY, belongs to the
  // track.
  const auto up = find(buf, "▲");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->y, title->y);
  EXPECT_EQ(buf.at(up->x, up->y + 1).fg, DARK_GRAY);
}

// With three rows and no page set, the rows are numbered from 1. The cursor at 7 is clamped to the
// last index, 2, and stored back into the state, so the preview reads row 3. Grid column 2 is the
// name column.
TEST_F(BrowseFixture, PreviewOfNullAndCursorMovingDown) {
  v.browse.rows = {
      text_row({"1", "a"}), {CellValue::text("2"), CellValue::null()}, text_row({"3", "c"})};
  v.browse.grid.selected = 7;  // past the end: drawn as the last row
  v.browse.grid.selected_column = 2;
  auto buf = render(state, catalog, 120, 36);
  EXPECT_EQ(v.browse.grid.selected, 2u);
  EXPECT_TRUE(find(buf, " Preview (3,2) │ name"));

  // The null in row 2's name column is previewed as "null" with the same DARK_GRAY italic style
  // the grid uses.
  v.browse.grid.selected = 1;
  buf = render(state, catalog, 120, 36);
  const auto p = find(buf, "│null");
  ASSERT_TRUE(p);
  EXPECT_EQ(buf.at(p->x + 1, p->y).fg, DARK_GRAY);
  EXPECT_TRUE(buf.at(p->x + 1, p->y).modifier.contains(Modifier::ITALIC));

  // A column past the data columns: no cell marked, no preview.
  v.browse.grid.selected_column = 20;
  buf = render(state, catalog, 120, 36);
  EXPECT_FALSE(find(buf, "Preview"));
}

// With a total of 0 and no rows, the range reads "0-0" rather than "1-0". The cursor is cleared to
// none, the stale offset 4 is reset to 0, and only the header line is drawn.
TEST_F(BrowseFixture, EmptyPage) {
  catalog.tables[0].row_count = 0;
  v.browse.columns = {"id"};
  v.browse.grid.selected = 0;
  v.browse.grid.selected_column = 1;
  v.browse.grid.offset = 4;
  const auto buf = render(state, catalog, 120, 36);
  EXPECT_TRUE(find(buf, " users ── 0-0 of 0 rows · 1 cols ")) << row(buf, 4);
  EXPECT_FALSE(v.browse.grid.selected);
  EXPECT_EQ(v.browse.grid.offset, 0u);
  const auto hash = find(buf, "#");
  const auto id = find(buf, "id");
  ASSERT_TRUE(hash && id);
  EXPECT_EQ(hash->y, id->y);
  // The header contains no "1", so any "1" on the next line would have to come from a drawn row.
  EXPECT_EQ(row(buf, hash->y + 1).find("1"), std::string::npos) << "no rows under the header";
  EXPECT_FALSE(find(buf, "Preview"));
  EXPECT_FALSE(find(buf, "▲")) << "no scrollbar for a total of 0";
}

// With no table selected in the navigation list, no inner box corner with a title is drawn. The
// scrollbar length set to 99 beforehand shows that render leaves it untouched in this case. The
// Browse hints are still drawn.
TEST_F(BrowseFixture, NothingSelectedLeavesContentEmpty) {
  v.nav.tables.selected.reset();
  v.browse.scrollbar.content_length = 99;
  const auto buf = render(state, catalog, 120, 36);
  EXPECT_FALSE(find(buf, "╭ "));
  EXPECT_EQ(v.browse.scrollbar.content_length, 99u) << "not written without a table";
  EXPECT_TRUE(find(buf, " Scroll↑↓ [i/k]"));
}

// The catalog count is reset, so the total falls back to the single loaded row, giving "1-1 of 1".
// A name outside "public" keeps its schema in the title, unlike "users" in the tests above.
TEST_F(BrowseFixture, OtherSchemaTitleAndRowCountFallback) {
  v.nav.tables.selected = 2;
  v.browse.shown_table = "sales.Invoices";
  catalog.tables[2].row_count.reset();
  v.browse.rows = {text_row({"1"})};
  v.browse.columns = {"no"};
  const auto buf = render(state, catalog, 120, 36);
  EXPECT_TRUE(find(buf, " sales.Invoices ── 1-1 of 1 rows · 1 cols ")) << row(buf, 4);
}

// While a search is typed the highlighted entry changes but the rows stay those of the
// table loaded last: the title and the count are that table's.
TEST_F(BrowseFixture, TheTitleNamesTheTableWhoseRowsAreShownWhileSearching) {
  // The filtered list highlights sales.Invoices, but shown_table is still public.users. The title
  // must keep the users name and its catalog total of 1600, while the list shows the highlighted
  // entry with "▸".
  v.browse.rows = {text_row({"1", "ann"})};
  v.nav.search_mode = true;
  v.nav.filter = "inv";
  v.nav.filtered.keys = {"sales.Invoices"};
  v.nav.filtered.labels = {"sales.Invoices  7"};
  v.nav.filtered.selected = 0;
  const auto buf = render(state, catalog, 120, 36);
  EXPECT_TRUE(find(buf, " users ── 1-1 of 1600 rows · 2 cols ")) << row(buf, 4);
  EXPECT_FALSE(find(buf, " sales.Invoices ──")) << row(buf, 4);
  EXPECT_TRUE(find(buf, "▸sales.Invoices  7"));

  // Once nothing is loaded, the title falls back to the highlighted entry. Its count is 7, with a
  // 0-0 range and 0 columns.
  v.browse.shown_table.reset();  // nothing loaded yet: the highlighted table, without rows
  v.browse.rows.clear();
  v.browse.columns.clear();
  const auto before_load = render(state, catalog, 120, 36);
  EXPECT_TRUE(find(before_load, " sales.Invoices ── 0-0 of 7 rows · 0 cols "))
      << row(before_load, 4);
}

// A name with a line feed (or another line break) takes one row of the list, shown as
// the Browse title shows it.
TEST_F(BrowseFixture, ANameWithALineFeedIsOneListRowShownAsInTheTitle) {
  // The two tables appended here land at navigation indexes 3 and 4. state_for is then run again
  // so the navigation lists include them, and v still refers into the new state.
  catalog.tables.push_back(Table{"line\nfeed", "public", "", 3, {"x"}});
  catalog.tables.push_back(Table{"next", "public", "", 4, {"x"}});
  state = state_for(catalog);
  v.nav.tables.selected = 3;
  v.browse.shown_table = "public.line\nfeed";
  v.browse.columns = {"x"};
  v.browse.rows = {text_row({"1"})};
  const auto buf = render(state, catalog, 120, 36);
  // The line feed is drawn as one substitute character, the same three-byte sequence in the list
  // entry and in the title, so the entry stays on a single row.
  const auto entry = find(buf,
                          "▸line\xEF\xBF\xBD"
                          "feed  3");
  ASSERT_TRUE(entry) << row(buf, 6);
  EXPECT_TRUE(find(buf, " next  4")) << "the next entry on the next row";
  EXPECT_EQ(find(buf, " next  4")->y, entry->y + 1);
  EXPECT_TRUE(find(buf,
                   " line\xEF\xBF\xBD"
                   "feed ── 1-1 of 3 rows · 1 cols "))
      << row(buf, 4);
  // The last table, at index 4, is renamed with other break-like characters, and the state is
  // rebuilt each time. Rows containing its count text "  4" are counted across the whole screen,
  // and exactly one must match.
  for (const char* other : {"line\xE2\x80\xA8sep", "cr\rhere", "vt\vff\fnel\xC2\x85"}) {
    catalog.tables.back().name = other;
    state = state_for(catalog);
    v.nav.tables.selected = 4;
    const auto other_buf = render(state, catalog, 120, 36);
    std::size_t rows_with_entry = 0;
    for (std::uint16_t y = 0; y < other_buf.area().height; ++y)
      if (row(other_buf, y).find("  4") != std::string::npos) ++rows_with_entry;
    EXPECT_EQ(rows_with_entry, 1u) << other;
  }
}

// grid_widths yields one Min constraint for the "#" column and then one per named column. The "#"
// width is the digit count of the last row number, so 1000 + 500 = 1500 gives 4, while with no
// rows it is 1. Each data width is the largest byte length of the name and its values. A null
// counts as 4 because it is drawn as "null". Two-byte "é" counts 2, a 65536-byte value wraps to 0
// in the uint16 width, and values beyond the named columns are ignored.
TEST(GridRule, ColumnMinimums) {
  struct Case {
    const char* what;
    std::vector<std::string> columns;
    std::vector<std::vector<CellValue>> rows;
    std::size_t start;
    std::vector<std::uint16_t> widths;
  };
  const std::string big(65536, 'x');
  const std::vector<Case> cases = {
      {"no rows", {"id"}, {}, 1000, {1, 2}},
      {"full third page",
       {"id"},
       std::vector<std::vector<CellValue>>(500, text_row({"1"})),
       1000,
       {4, 2}},
      {"nulls", {"a"}, {{CellValue::null()}}, 0, {1, 4}},
      {"blob", {"a"}, {{CellValue::blob("\\x00")}}, 0, {1, 6}},
      {"long name", {"a_long_name"}, {text_row({"x"})}, 0, {1, 11}},
      {"bytes not cells", {"a"}, {text_row({"é"})}, 0, {1, 2}},
      {"modulo 65536", {"a"}, {{CellValue::text(big)}}, 0, {1, 0}},
      {"values past the names", {"a"}, {text_row({"x", "a much longer value"})}, 0, {1, 1}},
  };
  for (const auto& c : cases) {
    const auto got = grid_widths(c.columns, c.rows, c.start);
    std::vector<std::uint16_t> values;
    for (const auto& w : got) {
      EXPECT_EQ(w.kind, Constraint::Kind::Min) << c.what;
      values.push_back(w.value);
    }
    EXPECT_EQ(values, c.widths) << c.what;
  }
}

// shown_prefix keeps the text only up to the first line feed and at most max bytes, backing off so
// that no multi-byte UTF-8 sequence is split. For example, with max 3, a 2-byte character at bytes
// 2 and 3 is dropped entirely, leaving "ab".
TEST(GridRule, ShownPrefixIsTheFirstLineCutAtACharacter) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"short", 16, "short"},
      {"first\nsecond", 16, "first"},
      {"abcdef", 4, "abcd"},
      {"ab\xC3\xA9z", 3, "ab"},               // é would be cut in half
      {"a\xE2\x82\xAC", 3, "a"},              // so would €
      {"a\xE2\x82\xAC", 4, "a\xE2\x82\xAC"},  // exactly whole
      {"", 4, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown_prefix(c.text, c.max), c.shown) << c.text << " " << c.max;
}

// The value is about 1.4 million bytes long. The grid cell and the preview must both show its
// opening words.
TEST_F(BrowseFixture, AHugeCellIsShownByItsStartInTheGridAndThePreview) {
  std::string huge;
  for (int i = 0; i < 200000; ++i) huge += "word" + std::to_string(i % 10) + " ";
  v.browse.rows = {{CellValue::text("1"), CellValue::text(huge)}, text_row({"2", "b"})};
  v.browse.grid.selected = 0;
  v.browse.grid.selected_column = 2;
  const auto buf = render(state, catalog, 120, 36);
  EXPECT_TRUE(find(buf, " Preview (1,2) │ name"));
  EXPECT_TRUE(find(buf, "│word0 word1 word2 word3"));  // the preview's first line
  EXPECT_TRUE(find(buf, "word0 word1 word2 word3 word4 word5"));
}

// With a table selected, the Schema tab shows a GRAY placeholder two rows into the content, at y
// 5, and its tab title is underlined. With the selection cleared, no placeholder is drawn.
TEST(SchemaTab, PlaceholderForEveryTable) {
  const Catalog catalog = sample_catalog();
  UiState state = state_for(catalog);
  state.table_view.right_tab = RightTab::Schema;
  auto buf = render(state, catalog, 120, 36);
  const auto text = find(buf, "(schema definition not available)");
  ASSERT_TRUE(text);
  EXPECT_EQ(buf.at(text->x, text->y).fg, GRAY);
  EXPECT_EQ(text->y, 5) << "two rows into the content";
  const auto tab = find(buf, " Schema [H]");
  ASSERT_TRUE(tab);
  EXPECT_TRUE(buf.at(tab->x + 2, tab->y).modifier.contains(Modifier::UNDERLINED));

  state.table_view.nav.tables.selected.reset();
  buf = render(state, catalog, 120, 36);
  EXPECT_FALSE(find(buf, "(schema definition not available)"));
}

}  // namespace
}  // namespace fw::ui::test
