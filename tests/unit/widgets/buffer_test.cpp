/*
 * These tests cover the cell buffer. Style values patch onto Cells. set_string and set_stringn
 * place text by display width and return the column after the last cell written. Writes are
 * clipped to the buffer's area, which may sit at an offset. A wide character whose half is
 * overwritten loses its other half. diff lists the cells to send to the terminal, including
 * neighbours of non-ASCII cells. reset blanks a rectangle. Results are checked through lines(),
 * at() or whole-Cell equality.
 */
#include "platform/widgets/buffer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fw::widgets {
namespace {

// An unset colour in a style leaves the cell's colour alone, modifiers accumulate, a removed
// modifier is cleared even if an earlier style added it, and Style::reset returns the cell to its
// default.
TEST(Style, PatchesCells) {
  struct Case {
    const char* name;
    Style under;
    Style over;
    Cell expected;  // a blank cell patched with under, then over
  };
  // Passing {} gives the default colour or an empty modifier, so each expected cell states only
  // what the styles set.
  auto cell = [](Color fg, Color bg, Color ul, Modifier m) {
    Cell c;
    c.fg = fg;
    c.bg = bg;
    c.underline_color = ul;
    c.modifier = m;
    return c;
  };
  const Color accent = Color::rgb(0, 230, 118);
  const std::vector<Case> cases = {
      {"unset colours stay", Style{}.fg(Color::BLUE).bg(Color::RED), Style{}.fg(Color::GRAY),
       cell(Color::GRAY, Color::RED, {}, {})},
      {"modifiers add up", Style{}.bold(), Style{}.italic(),
       cell({}, {}, {}, Modifier::BOLD | Modifier::ITALIC)},
      {"removal wins over earlier add", Style{}.bold().underlined(),
       Style{}.remove_modifier(Modifier::BOLD), cell({}, {}, {}, Modifier::UNDERLINED)},
      {"underline colour alone", Style{}.fg(Color::BLUE),
       Style{}.underlined().underline_color(accent),
       cell(Color::BLUE, {}, accent, Modifier::UNDERLINED)},
      {"reset style blanks", Style{}.fg(Color::BLUE).reversed(), Style::reset(), Cell{}},
  };
  // Every case is applied twice: once as two set_style calls, and once with the styles merged by
  // patch and applied a single time. Both ways must give the same cell.
  for (const auto& c : cases) {
    Cell direct;
    direct.set_style(c.under);
    direct.set_style(c.over);
    EXPECT_EQ(direct, c.expected) << c.name;
    // Patching the styles first and applying once gives the same cell.
    Cell combined;
    combined.set_style(c.under.patch(c.over));
    EXPECT_EQ(combined, c.expected) << c.name << " (combined)";
  }
}

// Worked cases. Width 6, x 1, "abc" fills columns 1 to 3 and returns 4. "a中" in width 2 leaves the
// wide character out because only one column remains, returning 1. "a\x1b[2Jb\tc" fills 8 cells
// (a, U+FFFD, [, 2, J, b, a blank for the tab, c) and returns 8.
TEST(Buffer, SetStringWidths) {
  struct Case {
    const char* name;
    std::uint16_t width;
    std::uint16_t x;
    const char* text;
    std::size_t max;
    const char* expected;
    std::uint16_t end;
  };
  const std::vector<Case> cases = {
      {"ascii", 6, 1, "abc", 99, " abc  ", 4},
      {"cut at the edge", 4, 1, "abcdef", 99, " abc", 4},
      {"cut at max width", 6, 0, "abcdef", 2, "ab    ", 2},
      {"wide takes two cells", 5, 0, "中x", 99, "中x  ", 3},
      {"wide that does not fit is left out", 2, 0, "a中", 99, "a ", 1},
      {"combining joins the previous cell", 4, 0, "e\xcc\x81x", 99, "e\xcc\x81x  ", 2},
      {"a control character shows as U+FFFD, a tab as a blank", 9, 0, "a\x1b[2Jb\tc", 99,
       "a\xEF\xBF\xBD[2Jb c ", 8},
      {"invalid utf-8 shows a replacement", 3, 0, "a\xff", 99, "a\xEF\xBF\xBD ", 2},
      // A cell holds 23 bytes: marks that do not fit are dropped whole, never split.
      {"overlong grapheme is cut at a character", 2, 0,
       "e\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81"
       "\xcc\x81\xcc\x81x",
       99,
       "e\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81"
       "\xcc\x81x",
       2},
  };
  for (const auto& c : cases) {
    // A one-row buffer at the origin makes lines()[0] the whole row, with unwritten cells shown as
    // spaces.
    Buffer b(Rect{0, 0, c.width, 1});
    const auto end = b.set_stringn(c.x, 0, c.text, c.max, Style{});
    EXPECT_EQ(b.lines()[0], c.expected) << c.name;
    EXPECT_EQ(end, c.end) << c.name;
  }
}

// Each 中 covers two cells (0–1 and 2–3). Writing "a" into cell 1 blanks cell 0, and writing "b"
// into cell 2 blanks cell 3, so no half of a wide character is left on screen.
TEST(Buffer, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
  Buffer b(Rect{0, 0, 4, 1});
  b.set_string(0, 0, "中中", Style{});
  b.set_string(1, 0, "a", Style{});  // right half of the first
  b.set_string(2, 0, "b", Style{});  // left half of the second
  EXPECT_EQ(b.lines()[0], " ab ");
}

// Coordinates are absolute. The buffer covers columns 2 to 4 of row 2 only, so both strings miss
// it entirely, and the oversized style rectangle is cut to the buffer, reaching (4,2).
TEST(Buffer, WritesOutsideAreDropped) {
  Buffer b(Rect{2, 2, 3, 1});
  b.set_string(0, 2, "xx", Style{});
  b.set_string(2, 3, "xx", Style{});
  b.set_style(Rect{0, 0, 100, 100}, Style{}.bold());
  EXPECT_EQ(b.lines()[0], "   ");
  EXPECT_TRUE(b.at(4, 2).modifier.contains(Modifier::BOLD));
}

// With false as the second argument, only the two cells that really changed are listed: the
// trailing half of 中 is skipped, and no neighbour after it is added. Cells come in row order, so
// (4,0) comes before (1,1).
TEST(Buffer, DiffListsOnlyChangedCellsAndSkipsWideHalves) {
  Buffer a(Rect{0, 0, 5, 2});
  Buffer b = a;
  EXPECT_TRUE(a.diff(b).empty());
  b.set_string(1, 1, "中", Style{}.fg(Color::RED));
  b.set_style(Rect{4, 0, 1, 1}, Style{}.bold());
  const auto d = a.diff(b, false);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].x, 4);
  EXPECT_EQ(d[0].y, 0);
  EXPECT_EQ(d[1].x, 1);
  EXPECT_EQ(d[1].y, 1);
  EXPECT_EQ(d[1].cell->symbol, "中");
}

// After a cell other than printable ASCII the next cell goes too, changed or not, and
// after that one the next if it is not ASCII either; never past the row's end.
TEST(Buffer, DiffSendsTheCellAfterEachNonAsciiCellSent) {
  // Row 0 is a(0) 中(1–2) 文(3–4) b(5) c(6). Changing 中 sends 文 after it, and since 文 is not ASCII,
  // b after that. b is ASCII, so c stays out. Row 1: è at 1 brings the blank at 2.
  Buffer a = Buffer::with_lines({"a中文bc", "xé   "});
  Buffer b = a;
  EXPECT_TRUE(a.diff(b).empty()) << "an unchanged frame sends nothing";
  b.set_string(1, 0, "日", Style{});  // 中 -> 日: 文 and b follow
  b.set_string(1, 1, "è", Style{});   // é -> è at the row's... (a blank follows)
  b.set_string(6, 0, "d", Style{});   // ASCII: nothing follows
  const auto d = a.diff(b);
  std::vector<std::pair<int, int>> at;
  for (const auto& u : d) at.emplace_back(u.x, u.y);
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{1, 0}, {3, 0}, {5, 0}, {6, 0}, {1, 1}, {2, 1}}));
  // The wide character fills the row's last two cells, so no cell follows it and only the changed
  // cell is listed.
  Buffer edge = Buffer::with_lines({"ab中"});
  Buffer edge2 = edge;
  edge2.set_string(2, 0, "日", Style{});
  ASSERT_EQ(edge.diff(edge2).size(), 1u) << "a wide character at the row's end: nothing after";
}

// reset gives each inside cell the default Cell, style included, while cells outside the rectangle
// keep their text and blue foreground.
TEST(Buffer, ResetAreaBlanksOnlyInside) {
  Buffer b = Buffer::with_lines({"abcd", "efgh"});
  b.set_style(b.area(), Style{}.fg(Color::BLUE));
  b.reset(Rect{1, 0, 2, 1});
  EXPECT_EQ(b.lines(), (std::vector<std::string>{"a  d", "efgh"}));
  EXPECT_EQ(b.at(1, 0), Cell{});
  EXPECT_EQ(b.at(0, 0).fg, Color::BLUE);
}

}  // namespace
}  // namespace fw::widgets
