/*
 * Tests for the terminal widgets (block, paragraph, list, table, tabs, scrollbar, clear). Each
 * test renders a widget into a fresh Buffer and compares the cells with expected rows, either as
 * plain text through b.lines() or as a styled screen built by testing::screen from text plus style
 * patches. Most tests loop over a table of named cases and tag each failure with the case name.
 * List, Table and Scrollbar also take a state object, and render may move its cursor or offset, so
 * those tests check the state after the draw as well as the picture.
 */
#include <gtest/gtest.h>

#include "expect.hpp"
#include "platform/widgets/block.hpp"
#include "platform/widgets/clear.hpp"
#include "platform/widgets/list.hpp"
#include "platform/widgets/paragraph.hpp"
#include "platform/widgets/scrollbar.hpp"
#include "platform/widgets/table.hpp"
#include "platform/widgets/tabs.hpp"

namespace fw::widgets {
namespace {

using testing::ACCENT;
using testing::row;
using testing::screen;

// Foreground-only styles shared by several tests, so expected patches can name the same values the
// widgets were given.
const Style BLUE = Style{}.fg(Color::BLUE);
const Style GRAY = Style{}.fg(Color::GRAY);
const Style DARK = Style{}.fg(Color::DARK_GRAY);

// Each expected string is one buffer row, top to bottom, and is exactly as wide as the area.
TEST(Block, BordersAndTitles) {
  struct Case {
    const char* name;
    Block block;
    Rect area;
    std::vector<std::string> expected;
  };
  // Worked widths: a centred "ab" in 8 columns leaves 6 inner cells, so there are 2 dashes on each
  // side. "abcdef" in 5 columns keeps only the 3 cells between the corners. At 1 column only the
  // right-hand corners remain.
  const std::vector<Case> cases = {
      {"rounded all sides, left title",
       Block::rounded().title(" T "),
       {0, 0, 7, 3},
       {"╭ T ──╮", "│     │", "╰─────╯"}},
      {"centred top title, bottom title",
       Block::rounded().title("ab", Alignment::Center).title_bottom("z"),
       {0, 0, 8, 3},
       {"╭──ab──╮", "│      │", "╰z─────╯"}},
      {"plain all sides",
       Block{Borders::ALL, BorderType::Plain},
       {0, 0, 4, 3},
       {"┌──┐", "│  │", "└──┘"}},
      {"top only", Block{Borders::TOP, BorderType::Plain}, {0, 0, 4, 2}, {"────", "    "}},
      {"bottom only", Block{Borders::BOTTOM, BorderType::Plain}, {0, 0, 4, 2}, {"    ", "────"}},
      {"left only with title", Block{Borders::LEFT}.title("ab"), {0, 0, 4, 2}, {"│ab ", "│   "}},
      {"title longer than the border is cut",
       Block::rounded().title("abcdef"),
       {0, 0, 5, 2},
       {"╭abc╮", "╰───╯"}},
      {"two left titles follow each other",
       Block::rounded().title("ab").title("cd"),
       {0, 0, 8, 2},
       {"╭abcd──╮", "╰──────╯"}},
      {"the line's own alignment",
       Block::rounded().title(Line("ab").aligned(Alignment::Right)),
       {0, 0, 6, 2},
       {"╭──ab╮", "╰────╯"}},
      {"one cell wide", Block::rounded(), {0, 0, 1, 2}, {"╮", "╯"}},
  };
  // Each case gets its own buffer sized to its area, so no output carries over between cases.
  for (const auto& c : cases) {
    Buffer b(c.area);
    c.block.render(c.area, b);
    EXPECT_EQ(b.lines(), c.expected) << c.name;
  }
}

// The block style covers the whole area, and the title span's own style sits on top of it at cells
// 1 and 2 of the top row. The title " T" is 2 cells wide, so 2 dashes fill the rest of the 4 inner
// cells.
TEST(Block, StyleCoversEverythingTitlesKeepTheirOwn) {
  Buffer b(Rect{0, 0, 6, 3});
  Block::rounded(BLUE).title(Line{Span(" T", Style{}.fg(ACCENT).bold())}).render(b.area(), b);
  EXPECT_EQ(b, screen({"╭ T──╮", "│    │", "╰────╯"},
                      {{b.area(), BLUE}, {row(1, 0, 2), Style{}.fg(ACCENT).bold()}}));
}

// A border and 1 cell of padding on each side: 10x6 gives x=2, y=2, width 10-4=6 and height 6-4=2.
TEST(Block, InnerWithPadding) {
  Block b = Block::rounded();
  b.padding = Padding::uniform(1);
  EXPECT_EQ(b.inner(Rect{0, 0, 10, 6}), (Rect{2, 2, 6, 2}));
  // A 3x3 area is smaller than the 4 cells that borders and padding take from each axis, so inner
  // must come out empty.
  EXPECT_EQ(b.inner(Rect{0, 0, 3, 3}).area(), 0u);
  // With only a left border and no padding, only x moves by one and the width shrinks by one.
  EXPECT_EQ((Block{Borders::LEFT}.inner(Rect{0, 0, 5, 5})), (Rect{1, 0, 4, 5}));
}

// Wrap{true} trims leading blanks on each row and Wrap{false} keeps them. No Wrap cuts each source
// line at the right edge.
TEST(Paragraph, WrapsAndCuts) {
  struct Case {
    const char* name;
    Text text;
    std::optional<Wrap> wrap;
    std::uint16_t width, height;
    std::vector<std::string> expected;
  };
  // Worked case: at width 8, "aaa bbbb" fills row 0 exactly. The word of d's is longer than a row,
  // so it starts right after "cc " and fills the remaining 5 cells before breaking.
  const std::vector<Case> cases = {
      {"no wrap cuts at the edge", Text("hello world\nab"), std::nullopt, 5, 2, {"hello", "ab   "}},
      {"no wrap keeps leading blanks", Text("  ab"), std::nullopt, 5, 1, {"  ab "}},
      {"word wrap", Text("hello big world"), Wrap{true}, 9, 2, {"hello big", "world    "}},
      {"wrap breaks at word boundaries", Text("aa bb cc"), Wrap{true}, 5, 2, {"aa bb", "cc   "}},
      {"long word is broken", Text("abcdefgh"), Wrap{true}, 3, 3, {"abc", "def", "gh "}},
      {"trim drops leading blanks", Text("  ab\n   cd"), Wrap{true}, 5, 2, {"ab   ", "cd   "}},
      {"no trim keeps indentation", Text("  ab\n   cd"), Wrap{false}, 5, 2, {"  ab ", "   cd"}},
      {"text below is cut", Text("a\nb\nc"), Wrap{true}, 2, 2, {"a ", "b "}},
      {"empty line keeps its row", Text("a\n\nb"), Wrap{true}, 2, 3, {"a ", "  ", "b "}},
      {"wide characters wrap whole", Text("中中中"), Wrap{true}, 5, 2, {"中中 ", "中   "}},
      // Only the shown rows are laid out; what they show must not change for that.
      {"a long text wraps as ever in its first rows",
       Text(std::string("aaa bbbb cc ") + std::string(100000, 'd')),
       Wrap{true},
       8,
       3,
       {"aaa bbbb", "cc ddddd", "dddddddd"}},
      {"a long blank run at a break is still dropped",
       Text("ab" + std::string(5000, ' ') + "cd"),
       Wrap{true},
       4,
       2,
       {"ab  ", "cd  "}},
      {"a long trailing blank run fills no more than its row",
       Text("ab" + std::string(5000, ' ')),
       Wrap{true},
       4,
       2,
       {"ab  ", "    "}},
      {"a long unwrapped line is cut",
       Text(std::string(100000, 'x') + "\nnext"),
       std::nullopt,
       3,
       2,
       {"xxx", "nex"}},
  };
  for (const auto& c : cases) {
    Buffer b(Rect{0, 0, c.width, c.height});
    // Passes the text, a default style, no block and the case's wrap setting.
    Paragraph{c.text, {}, std::nullopt, c.wrap}.render(b.area(), b);
    EXPECT_EQ(b.lines(), c.expected) << c.name;
  }
}

// Layering from outside in: the box style covers the whole area, the paragraph style covers the
// 4x1 inner area, the line style covers the line's 2 cells, and the span's red colour covers "b".
TEST(Paragraph, OwnStyleWinsInsideItsBoxAndSpansWinOverLines) {
  Buffer b(Rect{0, 0, 6, 3});
  Line line{Span("a"), Span("b", Style{}.fg(Color::RED))};
  line.style = DARK.italic();
  Paragraph{Text(line), GRAY, Block::rounded(BLUE)}.render(b.area(), b);
  EXPECT_EQ(b, screen({"╭────╮", "│ab  │", "╰────╯"}, {{b.area(), BLUE},
                                                       {Rect{1, 1, 4, 1}, GRAY},
                                                       {row(1, 1, 2), DARK.italic()},
                                                       {row(2, 1, 1), Style{}.fg(Color::RED)}}));
}

// 7 cells minus the 3 of "abc" leaves 4, split 2 on the left and 2 on the right.
TEST(Paragraph, CentredLine) {
  Buffer b(Rect{0, 0, 7, 1});
  Paragraph{Text(Line("abc").centered())}.render(b.area(), b);
  EXPECT_EQ(b.lines()[0], "  abc  ");
}

// Builds a ListState from a selection and an offset, so each case stays on one line.
ListState list_state(std::optional<std::size_t> sel, std::size_t off) {
  return ListState{sel, off};
}

// The ">" gutter appears only when something is selected. When the selection is below the view,
// the offset becomes selection minus height plus one (4-3+1=2). When it is above, the offset
// becomes the selection.
TEST(List, CursorIsKeptInRangeAndInView) {
  struct Case {
    const char* name;
    std::size_t items;
    ListState before;
    ListState after;
    std::vector<std::string> expected;  // 3 rows of 4 cells
  };
  // A selection past the end is clamped to the last item. An offset past the end is lowered to the
  // last item even with nothing selected. An empty list resets both fields.
  const std::vector<Case> cases = {
      {"nothing selected, no gutter",
       5,
       list_state(std::nullopt, 0),
       list_state(std::nullopt, 0),
       {"i0  ", "i1  ", "i2  "}},
      {"selection gets the symbol",
       5,
       list_state(1, 0),
       list_state(1, 0),
       {" i0 ", ">i1 ", " i2 "}},
      {"below the view scrolls to last row",
       5,
       list_state(4, 0),
       list_state(4, 2),
       {" i2 ", " i3 ", ">i4 "}},
      {"above the view scrolls to first row",
       5,
       list_state(1, 3),
       list_state(1, 1),
       {">i1 ", " i2 ", " i3 "}},
      {"in view: offset stays", 5, list_state(3, 2), list_state(3, 2), {" i2 ", ">i3 ", " i4 "}},
      {"past the end becomes the last",
       5,
       list_state(9, 0),
       list_state(4, 2),
       {" i2 ", " i3 ", ">i4 "}},
      {"offset past the end lowered without selection",
       5,
       list_state(std::nullopt, 7),
       list_state(std::nullopt, 4),
       {"i4  ", "    ", "    "}},
      {"empty list clears the cursor",
       0,
       list_state(2, 3),
       list_state(std::nullopt, 0),
       {"    ", "    ", "    "}},
  };
  for (const auto& c : cases) {
    List list;
    for (std::size_t i = 0; i < c.items; ++i) list.items.emplace_back("i" + std::to_string(i));
    list.highlight_symbol = ">";
    Buffer b(Rect{0, 0, 4, 3});
    ListState s = c.before;
    list.render(b.area(), b, s);
    EXPECT_EQ(s, c.after) << c.name;
    EXPECT_EQ(b.lines(), c.expected) << c.name;
  }
}

// The highlight style is patched over the whole 4-cell selected row, including the symbol and the
// trailing blank, after each item's span style has been applied.
TEST(List, HighlightPatchesTheWholeSelectedRow) {
  List list;
  list.items = {ListItem(Line(Span("ab", Style{}.fg(ACCENT).bold()))),
                ListItem(Line(Span("cd", Style{}.fg(ACCENT))))};
  list.highlight_style = Style{}.fg(ACCENT).bold();
  list.highlight_symbol = "▸";
  Buffer b(Rect{0, 0, 4, 2});
  ListState s{1, 0};
  list.render(b.area(), b, s);
  EXPECT_EQ(b, screen({" ab ", "▸cd "}, {{row(1, 0, 2), Style{}.fg(ACCENT).bold()},
                                         {row(1, 1, 2), Style{}.fg(ACCENT)},
                                         {row(0, 1, 4), Style{}.fg(ACCENT).bold()}}));
}

// Rendering without a state: an item with two lines uses two rows, so "c" lands on the third row.
TEST(List, MultiLineEntriesTakeSeveralRows) {
  List list;
  list.items = {ListItem("a\nb"), ListItem("c")};
  Buffer b(Rect{0, 0, 2, 3});
  list.render(b.area(), b);
  EXPECT_EQ(b.lines(), (std::vector<std::string>{"a ", "b ", "c "}));
}

// Builds a table with the given number of rows. The number column is dark, and odd rows get a
// background stripe. Minimum widths 1, 2 and 4 plus two gaps of 1 add up to exactly 9 cells.
Table grid(std::size_t rows) {
  Table t;
  t.header =
      Row({TableCell("#", DARK), TableCell("id"), TableCell("name")}, Style{}.bold().underlined());
  for (std::size_t i = 0; i < rows; ++i)
    t.rows.push_back(Row({TableCell(std::to_string(i + 1), DARK), TableCell(std::to_string(i * 10)),
                          TableCell("n" + std::to_string(i))},
                         i % 2 ? Style{}.bg(Color::rgb(24, 24, 32)) : Style{}));
  t.widths = {Constraint::min(1), Constraint::min(2), Constraint::min(4)};
  t.column_spacing = 1;
  t.cell_highlight_style = Style{}.reversed();
  return t;
}

// Everything fits in 9x3, so the state is unchanged. The cursor cell (row 1, column 2) is reversed
// from x=5 over the name column's 4 cells, on y=2 below the header.
TEST(Table, HeaderRowsWidthsAndCursorCell) {
  Table t = grid(2);
  Buffer b(Rect{0, 0, 9, 3});
  TableState s{1, 2, 0};
  t.render(b.area(), b, s);
  const Style stripe = Style{}.bg(Color::rgb(24, 24, 32));
  EXPECT_EQ(b, screen({"# id name", "1 0  n0  ", "2 10 n1  "},
                      {{row(0, 0, 9), Style{}.bold().underlined()},
                       {row(0, 0, 1), DARK},
                       {row(0, 1, 1), DARK},
                       {row(0, 2, 9), stripe},
                       {row(0, 2, 1), DARK},
                       {row(5, 2, 4), Style{}.reversed()}}));
  EXPECT_EQ(s, (TableState{1, 2, 0}));
}

// Joins the symbol of every cell in row y, for tests that search a row by text.
std::string line_text(const Buffer& b, std::uint16_t y) {
  std::string out;
  for (std::uint16_t x = 0; x < b.area().width; ++x) out += b.at(x, y).symbol;
  return out;
}

// Width budget: "#" (1) plus a gap and a 3-cell column, twice, is 1+4+4=9. A third column would
// need 13 cells, so only two scrolling columns fit in 12.
TEST(Table, ColumnWindowHoldsTheSelectedColumnAndKeepsTheFrozenOne) {
  // "#" and five columns three cells wide: with spacing 1, "#" and two of them fit in 12.
  Table t;
  Row header({TableCell("#")});
  Row body({TableCell("1")});
  for (int i = 1; i <= 5; ++i) {
    header.cells.emplace_back("c" + std::to_string(i));
    body.cells.emplace_back("v" + std::to_string(i));
  }
  t.header = header;
  t.rows = {body};
  t.widths = {Constraint::min(1)};
  for (int i = 0; i < 5; ++i) t.widths.push_back(Constraint::min(3));
  t.column_spacing = 1;
  t.scroll_columns = true;
  t.frozen_columns = 1;
  t.cell_highlight_style = Style{}.reversed();

  struct Step {
    std::size_t column;
    std::size_t offset;  // column_offset after the draw
    const char* first_shown;
  };
  // Right to the end, then back: the window moves the least that shows the column.
  const std::vector<Step> walk = {{1, 1, "c1"}, {2, 1, "c1"}, {3, 2, "c2"},
                                  {4, 3, "c3"}, {5, 4, "c4"}, {4, 4, "c4"},
                                  {3, 3, "c3"}, {0, 3, "c3"}, {1, 1, "c1"}};
  TableState s{0, 1, 0};
  for (const auto& step : walk) {
    s.selected_column = step.column;
    Buffer b(Rect{0, 0, 12, 2});
    t.render(b.area(), b, s);
    EXPECT_EQ(s.column_offset, step.offset) << step.column;
    const std::string header_line = line_text(b, 0);
    EXPECT_EQ(header_line.substr(0, 2), "# ") << step.column;
    // Cells 0 and 1 hold the frozen "#" and its gap, so the first scrolling column starts at cell
    // 2.
    EXPECT_EQ(header_line.substr(2, 2), step.first_shown) << header_line;
    // Header and cells scroll together, and the selected cell is the one marked.
    EXPECT_EQ(line_text(b, 1).substr(2, 2), "v" + std::string(step.first_shown).substr(1))
        << step.column;
    // Column 0 is the frozen "#" column, whose body cell is "1", so no "v0" exists to look for.
    if (step.column > 0) {
      const std::size_t x = line_text(b, 1).find("v" + std::to_string(step.column));
      ASSERT_NE(x, std::string::npos) << step.column;
      EXPECT_TRUE(b.at(static_cast<std::uint16_t>(x), 1).modifier.contains(Modifier::REVERSED))
          << step.column;
    }
  }

  // Columns that fit are all shown, whatever the offset left behind.
  Buffer wide(Rect{0, 0, 40, 2});
  s.column_offset = 4;
  t.render(wide.area(), wide, s);
  EXPECT_EQ(s.column_offset, 1u);
  EXPECT_EQ(line_text(wide, 0).substr(0, 4), "# c1");
}

// The three fields are row selection, selected column and row offset. With the header taking a
// row, 3 data rows are visible. So row 9 of 5 clamps to 4 with offset 4-3+1=2, and row 5 of 10
// needs offset 3.
TEST(Table, CursorAdjustment) {
  struct Case {
    const char* name;
    std::size_t rows;
    TableState before, after;
  };
  // 4 rows high: the header and 3 rows.
  const std::vector<Case> cases = {
      {"no rows: nothing selected", 0, {3, 1, 2}, {std::nullopt, 1, 0}},
      {"past the last row", 5, {9, 1, 0}, {4, 1, 2}},
      {"scroll down the least", 10, {5, std::nullopt, 0}, {5, std::nullopt, 3}},
      {"scroll up", 10, {1, 0, 4}, {1, 0, 1}},
      {"column is never adjusted", 2, {0, 99, 0}, {0, 99, 0}},
  };
  for (const auto& c : cases) {
    Table t = grid(c.rows);
    Buffer b(Rect{0, 0, 12, 4});
    TableState s = c.before;
    t.render(b.area(), b, s);
    EXPECT_EQ(s, c.after) << c.name;
  }
}

// The border leaves 9x2: the header plus one data row. Selecting row 4 scrolls so that row "5 40
// n4" is the one shown.
TEST(Table, BoxStyleCoversTableStyleAndHeaderStays) {
  Table t = grid(5);
  t.style = GRAY;
  t.block = Block::rounded(BLUE);
  Buffer b(Rect{0, 0, 11, 4});
  TableState s{4, std::nullopt, 0};
  t.render(b.area(), b, s);
  EXPECT_EQ(b.lines(),
            (std::vector<std::string>{"╭─────────╮", "│# id name│", "│5 40 n4  │", "╰─────────╯"}));
  EXPECT_EQ(b.at(3, 2).fg, Color::BLUE);       // a text cell shows the box colour
  EXPECT_EQ(b.at(1, 2).fg, Color::DARK_GRAY);  // the row number keeps its own
}

// 6 cells give "#", a gap, "id", a gap and only the first cell of the name column.
TEST(Table, NarrowColumnsAreCutAtTheRightEdge) {
  Table t = grid(1);
  Buffer b(Rect{0, 0, 6, 2});
  t.render(b.area(), b);
  EXPECT_EQ(b.lines(), (std::vector<std::string>{"# id n", "1 0  n"}));
}

// Each title is padded by one blank on each side, with the divider between titles. The highlight
// covers only the 4 cells of "A[q]", not its padding, and adds to the "A" span's own colour.
TEST(Tabs, DividerAndHighlightOnTheTitleTextOnly) {
  Tabs tabs;
  tabs.titles = {Line{Span("A", Style{}.fg(ACCENT)), Span("[q]")}, Line("B")};
  tabs.selected = 0;
  tabs.divider = Span("•");
  tabs.highlight_style = Style{}.underlined().underline_color(ACCENT);
  Buffer b(Rect{0, 0, 10, 1});
  tabs.render(b.area(), b);
  EXPECT_EQ(b,
            screen({" A[q] • B "}, {{row(1, 0, 1), Style{}.fg(ACCENT)},
                                    {row(1, 0, 4), Style{}.underlined().underline_color(ACCENT)}}));

  // At 4 cells the tab bar is cut at the edge in the middle of the first title.
  Buffer narrow(Rect{0, 0, 4, 1});
  tabs.render(narrow.area(), narrow);
  EXPECT_EQ(narrow.lines()[0], " A[q");
}

// The left border takes cell 0, and the tabs lay out in the 7 cells after it.
TEST(Tabs, InALeftBorderedBox) {
  Tabs tabs;
  tabs.titles = {Line("x"), Line("y")};
  tabs.divider = Span("•");
  tabs.block = Block{Borders::LEFT};
  Buffer b(Rect{0, 0, 8, 1});
  tabs.render(b.area(), b);
  EXPECT_EQ(b.lines()[0], "│ x • y ");
}

// The fields are content length, position and viewport. Only the rightmost column is drawn, and
// the left column must stay blank. Zero content draws nothing at all.
TEST(Scrollbar, ThumbFollowsThePosition) {
  struct Case {
    ScrollbarState state;
    const char* expected;  // top to bottom
  };
  // 7 high: arrows and a track of 5; viewport 0 means the scrollbar's height (7).
  const std::vector<Case> cases = {
      {{100, 0, 0}, "▲█║║║║▼"},  {{100, 99, 0}, "▲║║║║█▼"},
      {{100, 50, 0}, "▲║║█║║▼"}, {{1, 0, 0}, "▲█████▼"},
      {{3, 2, 0}, "▲║████▼"},    {{10, 500, 0}, "▲║║║██▼"},  // position past the end is the end
      {{0, 0, 0}, "       "},
  };
  for (const auto& c : cases) {
    Buffer b(Rect{0, 0, 2, 7});
    Scrollbar{}.render(b.area(), b, c.state);
    std::string col;
    for (std::uint16_t y = 0; y < 7; ++y) col += b.at(1, y).symbol;
    EXPECT_EQ(col, c.expected) << c.state.content_length << " at " << c.state.position;
    EXPECT_EQ(b.at(0, 0).symbol, " ");
  }
}

// Only the thumb and track rows (y=1 and y=2) take the dark style. The arrows keep the default
// style.
TEST(Scrollbar, StylesOfThumbAndTrack) {
  Scrollbar sb;
  sb.thumb_style = DARK;
  sb.track_style = DARK;
  Buffer b(Rect{0, 0, 1, 4});
  sb.render(b.area(), b, ScrollbarState{10, 0, 0});
  EXPECT_EQ(b, screen({"▲", "█", "║", "▼"}, {{Rect{0, 1, 1, 2}, DARK}}));
}

// Clear blanks both symbols and styles, but only inside its 2x2 rectangle. Column 0 keeps its
// letters and style.
TEST(Clear, BlanksCellsAndStyles) {
  Buffer b = screen({"abc", "def"}, {{Rect{0, 0, 3, 2}, BLUE.reversed()}});
  Clear{}.render(Rect{1, 0, 2, 2}, b);
  EXPECT_EQ(b, screen({"a  ", "d  "}, {{Rect{0, 0, 1, 2}, BLUE.reversed()}}));
}

}  // namespace
}  // namespace fw::widgets
