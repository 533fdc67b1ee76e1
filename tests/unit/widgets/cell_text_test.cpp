// How text cuts into cells: one grapheme a cell, as tmux draws it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/widgets/buffer.hpp"
#include "platform/widgets/unicode.hpp"

namespace fw::widgets {
namespace {

// The symbols of the cells that `text` fills from column 0 of a wide row (a wide
// character's second cell as ""), and the column after them.
std::pair<std::vector<std::string>, int> cells_of(const std::string& text) {
  Buffer b(Rect{0, 0, 40, 1});
  const int end = b.set_string(0, 0, text, Style{});
  std::vector<std::string> cells;
  for (int x = 0; x < end; ++x)
    cells.push_back(b.at(static_cast<std::uint16_t>(x), 0).symbol.str());
  return {cells, end};
}

TEST(CellText, OneGraphemeACell) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> cells;
  };
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::vector<Case> cases = {
      {"Devanagari: a spacing vowel sign takes a cell of its own", "कि", {"क", "ि"}},
      {"Devanagari: a virama joins its consonant", "क्ष", {"क्", "ष"}},
      {"Bengali", "বাং", {"ব", "া", "ং"}},
      {"Tamil", "தமிழ்", {"த", "ம", "ி", "ழ்"}},
      {"decomposed Hangul: one wide cell", "\u1100\u1161\u11A8", {"\u1100\u1161\u11A8", ""}},
      {"ZWJ sequence: one wide cell", family, {family, ""}},
      {"emoji and modifier: two wide cells",
       "\U0001F44D\U0001F3FD",
       {"\U0001F44D", "", "\U0001F3FD", ""}},
      {"a joiner before ASCII joins nothing and is left out",
       "\U0001F468\u200Da",
       {"\U0001F468", "", "a"}},
      {"a trailing joiner is left out", "a\u200D", {"a"}},
      {"Arabic number sign: one cell",
       "\u0600"
       "1",
       {"\u0600", "1"}},
      {"unassigned: U+FFFD", "a\u0378b", {"a", "\uFFFD", "b"}},
      {"a line feed: U+FFFD", "line\nfeed", {"l", "i", "n", "e", "\uFFFD", "f", "e", "e", "d"}},
      {"line and paragraph separators: U+FFFD", "a\u2028\u2029", {"a", "\uFFFD", "\uFFFD"}},
      {"a mark with nothing before it is left out", "\u0301a", {"a"}},
      {"bidi controls are left out, marks still join", "e\u202E\u0301", {"e\u0301"}},
      {"a bad byte: U+FFFD", "a\xC3(", {"a", "\uFFFD", "("}},
  };
  for (const auto& c : cases) {
    const auto [cells, end] = cells_of(c.text);
    EXPECT_EQ(cells, c.cells) << c.what;
    EXPECT_EQ(static_cast<std::size_t>(end), c.cells.size()) << c.what;
    EXPECT_EQ(display_width(c.text), c.cells.size()) << c.what;
  }
}

// A cell holds 23 bytes; a joined emoji that does not fit is left out with its joiner.
TEST(CellText, AGraphemeTooLongForACellIsCutBeforeAJoiner) {
  const std::string three = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const auto [cells, end] = cells_of(three + "\u200D\U0001F466x");
  EXPECT_EQ(cells, (std::vector<std::string>{three, "", "x"}));
}

}  // namespace
}  // namespace fw::widgets
