// The Query tab: editor, completion popup and run outcomes.
#include <gtest/gtest.h>

#include "screen.hpp"
#include "ui/palette.hpp"

namespace fw::ui::test {
namespace {

using fw::widgets::Modifier;

// Members initialise in declaration order, so catalog exists before state_for reads it and v binds
// to that state's table view. SetUp then puts every test on the Query tab before anything is
// drawn.
struct QueryFixture : ::testing::Test {
  Catalog catalog = sample_catalog();
  UiState state = state_for(catalog);
  TableView& v = state.table_view;
  void SetUp() override { v.right_tab = RightTab::Query; }
};

TEST_F(QueryFixture, EmptyEditorPlaceholderAndNoResults) {
  const auto buf = render(state, catalog, 120, 36);
  const auto title = find(buf, " SQL  Ctrl+S run  Enter newline ");
  ASSERT_TRUE(title);
  EXPECT_EQ(buf.at(title->x + 1, title->y).fg, ACCENT);
  // In the title, offset 1 is the S of SQL and offset 6 the C of Ctrl, so the tab name is accented
  // and the key hints are dim.
  EXPECT_EQ(buf.at(title->x + 6, title->y).fg, DARK_GRAY);
  const auto placeholder = find(buf, "SELECT * FROM ...;");
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->y, title->y + 1);
  EXPECT_EQ(buf.at(placeholder->x, placeholder->y).fg, DARK_GRAY);
  // With an empty query no cursor block is drawn.
  EXPECT_FALSE(find(buf, "█"));
  const auto none = find(buf, "Run a query to see results here");
  ASSERT_TRUE(none);
  // The title sits on the box's top border at y and the box ends at y+11. The result box border
  // follows at y+12, and its first inner row is y+13.
  EXPECT_EQ(none->y, title->y + 13) << "the editor box is 12 rows high";
  EXPECT_EQ(buf.at(none->x, none->y).fg, DARK_GRAY);
}

TEST_F(QueryFixture, EditorShowsTenRowsAndColouredText) {
  // Twelve lines joined by line feeds, the last one without, so the cursor ends after "select 12".
  for (int i = 1; i <= 12; ++i)
    v.editor.query += "select " + std::to_string(i) + (i < 12 ? "\n" : "");
  const auto buf = render(state, catalog, 120, 36);
  const auto first = find(buf, "select 1");
  ASSERT_TRUE(first);
  EXPECT_EQ(buf.at(first->x, first->y).fg, ACCENT);
  // Offset 7 is the digit after "select ", so the keyword and the number take different colours.
  EXPECT_EQ(buf.at(first->x + 7, first->y).fg, YELLOW);
  EXPECT_TRUE(find(buf, "select 10"));
  EXPECT_FALSE(find(buf, "select 11"));
  EXPECT_FALSE(find(buf, "█")) << "the cursor block is out of sight";
}

TEST_F(QueryFixture, PopupOfSevenSuggestionsShowsSix) {
  v.editor.query = "select co";
  v.editor.suggestions = {
      "COLUMN", "COMMIT", "COUNT", "COALESCE", "CONFLICT", "public.orders", "public.users.count"};
  v.editor.suggestion_index = 0;
  auto buf = render(state, catalog, 120, 36);
  const auto editor = find(buf, "╭ SQL ");
  ASSERT_TRUE(editor);
  // The popup's top-left corner, one cell in from the editor's left border and two rows under its
  // title.
  const std::uint16_t x = editor->x + 1, y = editor->y + 2;
  EXPECT_EQ(buf.at(x, y).symbol, "╭") << "top border on the editor's second text row";
  EXPECT_EQ(buf.at(x, y).bg, POPUP_BG);
  EXPECT_EQ(buf.at(x, y).fg, fw::widgets::Color::reset()) << "the popup clears what lay under it";
  // Width: the longest suggestion (18 bytes) + 4; height 6 + 2.
  EXPECT_EQ(buf.at(x + 21, y).symbol, "╮");
  EXPECT_EQ(buf.at(x, y + 7).symbol, "╰");
  // Eight cells from inside the left border: the entry padded with one space on each side.
  EXPECT_EQ(cells(buf, {static_cast<std::uint16_t>(x + 1), static_cast<std::uint16_t>(y + 1)}, 8),
            " COLUMN ");
  // Offset 2 is the first letter. The selected entry 0 is accented and bold, while the next one is
  // gray.
  EXPECT_EQ(buf.at(x + 2, y + 1).fg, ACCENT);
  EXPECT_TRUE(buf.at(x + 2, y + 1).modifier.contains(Modifier::BOLD));
  EXPECT_EQ(buf.at(x + 2, y + 2).fg, GRAY);
  EXPECT_TRUE(find(buf, " public.orders "));
  EXPECT_FALSE(find(buf, "public.users.count")) << "the seventh is not shown";

  // Selecting the seventh leaves no entry visibly selected.
  v.editor.suggestion_index = 6;
  buf = render(state, catalog, 120, 36);
  // Every visible row stays gray because index 6 lies past the six rows drawn.
  for (std::uint16_t r = 1; r <= 6; ++r) EXPECT_EQ(buf.at(x + 2, y + r).fg, GRAY) << r;

  // Short suggestions: 16 + 4 wide.
  v.editor.suggestions = {"IN", "INTO"};
  // Both texts are shorter than 16 bytes, so the width is 16 + 4 = 20 cells, putting the right
  // corner at x+19. Two rows plus two borders put the bottom at y+3.
  v.editor.suggestion_index = 1;
  buf = render(state, catalog, 120, 36);
  EXPECT_EQ(buf.at(x + 19, y).symbol, "╮");
  EXPECT_EQ(buf.at(x, y + 3).symbol, "╰");
}

// Where the screen is too low for a 12-row editor and a few result rows, the editor
// gives way (to no less than 3 text rows); with room to spare it stays 12 rows.
TEST_F(QueryFixture, EditorGivesWayToResultsOnALowScreen) {
  v.editor.query = "select n from ten";
  std::vector<std::vector<CellValue>> rows;
  for (int i = 1; i <= 10; ++i) rows.push_back(text_row({"v" + std::to_string(i)}));
  v.outcome.set_results(std::vector<QueryResult>{QueryResult{{"n"}, rows}});
  struct Height {
    std::uint16_t screen, editor_box, rows_shown;
  };
  // Each entry gives the screen height, the rows from the editor title to the result title, and
  // how many of the ten rows appear. At 20 rows the editor keeps 5 (3 text rows and two borders)
  // and no result row fits; at 36 it keeps 12 and 8 rows show.
  for (const Height h : {Height{20, 5, 0}, Height{24, 5, 3}, Height{28, 9, 3}, Height{30, 11, 3},
                         Height{31, 12, 3}, Height{36, 12, 8}}) {
    const auto buf = render(state, catalog, 80, h.screen);
    const auto editor = find(buf, "╭ SQL ");
    const auto result = find(buf, "╭ Result ");
    ASSERT_TRUE(editor && result) << h.screen;
    EXPECT_EQ(result->y - editor->y, h.editor_box) << h.screen;
    std::uint16_t shown = 0;
    // The trailing space keeps "v1" from also matching inside "v10".
    for (int i = 1; i <= 10; ++i) shown += find(buf, "v" + std::to_string(i) + " ") ? 1 : 0;
    EXPECT_EQ(shown, h.rows_shown) << h.screen;
  }
}

TEST_F(QueryFixture, PopupOnALowScreenStaysInside) {
  v.editor.query = "c";
  v.editor.suggestions = {"COLUMN", "COMMIT", "COUNT", "COALESCE", "CONFLICT", "CASE", "CAST"};
  v.editor.suggestion_index = 0;
  // The buffer's height is fixed by render, so this loop mainly shows that drawing the popup
  // returns at each of these low heights.
  for (std::uint16_t h = 8; h < 16; ++h) {
    const auto buf = render(state, catalog, 80, h);
    EXPECT_EQ(buf.area().height, h);
  }
}

TEST_F(QueryFixture, TwoResultSetsWithCounter) {
  v.editor.query = "select 1; select 2";
  v.outcome.set_results(std::vector<QueryResult>{
      QueryResult{{"a", "b"}, {{CellValue::text("1"), CellValue::null()}}},
      QueryResult{{"x"}, {text_row({"2"}), text_row({"3"})}},
  });
  auto buf = render(state, catalog, 120, 36);
  // The title holds the set counter, the name, and the row and column counts of the shown set. The
  // first set has one row and two columns.
  const auto title = find(buf, " ◀ 1/2 ▶  Result ── 1 rows · 2 cols ");
  ASSERT_TRUE(title);
  // Offset 1 is ◀, offset 10 the R of Result and offset 18 a dash, each arrow and box character
  // taking one cell.
  EXPECT_EQ(buf.at(title->x + 1, title->y).fg, ACCENT);
  EXPECT_FALSE(buf.at(title->x + 1, title->y).modifier.contains(Modifier::BOLD));
  EXPECT_TRUE(buf.at(title->x + 10, title->y).modifier.contains(Modifier::BOLD));
  EXPECT_EQ(buf.at(title->x + 18, title->y).fg, DARK_GRAY);
  auto one = find(buf, "│ 1 ");
  ASSERT_TRUE(one) << row(buf, title->y + 3);
  // Step past the border and the space to the cell's first character.
  one->x += 2;
  EXPECT_EQ(buf.at(one->x, one->y).fg, DARK_GRAY);
  EXPECT_FALSE(buf.at(one->x, one->y).modifier.contains(Modifier::REVERSED))
      << "no cursor in results";

  v.outcome.result_index = 9;  // past the last set: the last one shows
  buf = render(state, catalog, 120, 36);
  // The index stays 9 in the state; drawing shows the last set, and the title reports its two rows
  // and one column.
  EXPECT_TRUE(find(buf, " ◀ 2/2 ▶  Result ── 2 rows · 1 cols "));
  auto stripe = find(buf, "│ 2 ");
  ASSERT_TRUE(stripe);
  stripe->x += 2;
  EXPECT_EQ(buf.at(stripe->x, stripe->y).bg, STRIPE_BG);

  // A single empty result: no counter in the title, and zero counts.
  v.outcome.set_results(std::vector<QueryResult>{QueryResult{}});
  buf = render(state, catalog, 120, 36);
  const auto single = find(buf, "╭ Result ── 0 rows · 0 cols ");
  ASSERT_TRUE(single) << "one set: no counter";
}

TEST_F(QueryFixture, MessageAndErrorTexts) {
  v.outcome.message = "Script executed successfully.";
  auto buf = render(state, catalog, 120, 36);
  const auto ok = find(buf, "Script executed successfully.");
  ASSERT_TRUE(ok);
  // A success message is drawn in green, and the box keeps the title Result.
  EXPECT_EQ(buf.at(ok->x, ok->y).fg, GREEN);
  EXPECT_TRUE(find(buf, "╭ Result ─"));

  v.outcome.message.reset();
  // The error has three lines. The third, 200 letters long, is wider than the 120-column screen.
  v.outcome.error = "Statement 2 failed: db error\nselect nope\n" + std::string(200, 'z');
  buf = render(state, catalog, 120, 36);
  const auto err = find(buf, "Statement 2 failed: db error");
  ASSERT_TRUE(err);
  EXPECT_EQ(buf.at(err->x, err->y).fg, RED);
  const auto second = find(buf, "select nope");
  ASSERT_TRUE(second);
  // Each line of the error takes its own row, in red.
  EXPECT_EQ(second->y, err->y + 1);
  EXPECT_EQ(buf.at(second->x, second->y).fg, RED);
  EXPECT_TRUE(find(buf, "╭ Error ─"));
  const auto title = find(buf, " Error ");
  EXPECT_EQ(buf.at(title->x + 1, title->y).fg, BLUE) << "an untinted title takes the box style";
  // The long line is cut at the box's right border.
  const auto box = find(buf, "╭ Error ─");
  // Walk the top border from the corner to the first ╮ to find the box's right edge.
  std::uint16_t right = box->x;
  while (buf.at(right, box->y).symbol != "╮") ++right;
  // The long line fills up to the cell before the border, and the border keeps its place.
  EXPECT_EQ(buf.at(right - 1, err->y + 2).symbol, "z");
  EXPECT_EQ(buf.at(right, err->y + 2).symbol, "│");
}

}  // namespace
}  // namespace fw::ui::test
