#pragma once
// Cell text: how a string cuts into the graphemes that one screen cell each holds, and
// how many cells each takes. Which characters may reach the terminal and their widths
// are the rule of platform/utf8 (utf8::on_terminal, utf8::cell_width); this file adds
// the joining that terminals do, as tmux draws it:
// - a zero-width character (a combining mark, a variation selector, a decomposed Hangul
//   vowel or final consonant) joins the character before it;
// - a zero-width joiner followed by a character other than ASCII joins that character
//   too, without adding cells (a ZWJ emoji sequence takes the cells of its first emoji);
//   a joiner that joins nothing is left out, so no cell ever ends in one;
// - a zero-width character with nothing before it is left out, as are dropped characters.
// An emoji modifier is an emoji of its own, as tmux draws it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf8/on_terminal.hpp"

namespace fw::widgets {

// Decodes the code point starting at s[pos] and advances pos. Invalid bytes
// come out as U+FFFD, one byte at a time.
char32_t next_code_point(std::string_view s, std::size_t& pos);

// Cells a single code point takes where it is written (utf8::cell_width).
inline int char_width(char32_t c) { return utf8::cell_width(c); }

// One grapheme of a text: the bytes [begin, end) of the source it reads, and the cells
// it takes; width 0 means nothing of it is written.
struct Grapheme {
  std::size_t begin = 0;
  std::size_t end = 0;
  int width = 0;
};

// The grapheme starting at s[pos] (pos < s.size()).
Grapheme next_grapheme(std::string_view s, std::size_t pos);

// What a cell holds for the grapheme s[g.begin, g.end): its characters with a
// replaced one as U+FFFD and a tab as a blank, dropped and unjoined ones left out.
// At most `capacity` bytes: a joined character that does not fit is left out with all
// that follows it. Appends to `out` and returns the bytes appended.
std::size_t append_cell_text(std::string_view s, const Grapheme& g, std::size_t capacity,
                             char* out);

// Where the extended grapheme clusters (UAX #29) of a row of cells begin. A terminal
// that clusters draws a cluster in the cell where it starts, whatever cells this
// program gave its parts, so the cells of one cluster are written together.
class ClusterBreaks {
 public:
  // Whether the text of the row's next cell starts a cluster of its own; feed every
  // cell of the row in order, leaving out the empty cells right of wide characters.
  bool starts_cluster(std::string_view cell) {
    // Printable ASCII after printable ASCII: always a break, the common case.
    if (cell.size() == 1 && ascii_before_ && is_printable_ascii(cell[0])) {
      last_ = static_cast<unsigned char>(cell[0]);
      any_ = true;
      return true;
    }
    return starts_cluster_slow(cell);
  }

 private:
  static bool is_printable_ascii(char c) { return c >= 0x20 && c < 0x7F; }
  bool starts_cluster_slow(std::string_view cell);

  char32_t last_ = 0;
  std::int32_t state_ = 0;    // utf8proc's break state after last_; 0 after ASCII
  bool ascii_before_ = true;  // the row's start counts as printable ASCII
  bool any_ = false;
};

// Display width of a UTF-8 string in cells.
std::size_t display_width(std::string_view s);

// The longest start of `s`, in whole graphemes, that takes at most `max_width` cells.
std::string_view prefix_within(std::string_view s, std::size_t max_width);

}  // namespace fw::widgets
