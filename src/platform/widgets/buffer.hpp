#pragma once
// The cell buffer every widget draws into. Coordinates are absolute screen
// positions; writes outside the buffer's area are dropped.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <ostream>
#include <vector>

#include "platform/widgets/geometry.hpp"
#include "platform/widgets/style.hpp"
#include "platform/widgets/text.hpp"
#include "platform/widgets/unicode.hpp"

namespace fw::widgets {

// The text of one cell, kept inline so a screen of cells is one flat array
// (drawing and diffing every frame must not allocate per cell). Holds up to
// 23 bytes, more than the 21 that tmux keeps in a cell (a ZWJ sequence of three emoji
// takes 18): joined characters past that are dropped.
class Symbol {
 public:
  static constexpr std::size_t CAPACITY = 23;

  Symbol() {
    bytes_[0] = ' ';
    bytes_[CAPACITY] = 1;
  }
  Symbol(std::string_view s) { assign(s.data(), s.size()); }
  Symbol(const char* s) : Symbol(std::string_view(s)) {}

  std::string_view view() const { return std::string_view(bytes_, size()); }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  const char* data() const { return bytes_; }
  std::size_t size() const { return static_cast<unsigned char>(bytes_[CAPACITY]); }
  bool empty() const { return size() == 0; }
  // One character from U+0020 to U+007E: the only text whose width no terminal doubts.
  bool is_printable_ascii() const { return size() == 1 && bytes_[0] >= 0x20 && bytes_[0] < 0x7F; }

  void clear() { std::memset(bytes_, 0, sizeof bytes_); }
  void assign(const char* p, std::size_t n) {
    if (n > CAPACITY) n = CAPACITY;
    std::memset(bytes_, 0, sizeof bytes_);
    for (std::size_t i = 0; i < n; ++i) bytes_[i] = p[i];
    bytes_[CAPACITY] = static_cast<char>(n);
  }
  void assign(std::size_t n, char c) {
    if (n > CAPACITY) n = CAPACITY;
    std::memset(bytes_, 0, sizeof bytes_);
    std::memset(bytes_, c, n);
    bytes_[CAPACITY] = static_cast<char>(n);
  }
  // The cell text of grapheme `g` of `s` (see append_cell_text).
  void assign_grapheme(std::string_view s, const Grapheme& g) {
    std::memset(bytes_, 0, sizeof bytes_);
    bytes_[CAPACITY] = static_cast<char>(append_cell_text(s, g, CAPACITY, bytes_));
  }
  // Appends whole: a character that does not fit is left out.
  void append(std::string_view s) {
    const std::size_t n = size();
    if (n + s.size() > CAPACITY) return;
    std::memcpy(bytes_ + n, s.data(), s.size());
    bytes_[CAPACITY] = static_cast<char>(n + s.size());
  }
  Symbol& operator=(std::string_view s) {
    assign(s.data(), s.size());
    return *this;
  }
  Symbol& operator=(const char* s) { return *this = std::string_view(s); }

  // Unused bytes are always zero, so all of them compare at once.
  bool operator==(const Symbol& o) const {
    return std::memcmp(bytes_, o.bytes_, sizeof bytes_) == 0;
  }
  bool operator==(std::string_view s) const { return view() == s; }
  bool operator==(const char* s) const { return view() == std::string_view(s); }

 private:
  char bytes_[CAPACITY + 1] = {};  // the text, zero padded; the last byte is its length
};

inline std::ostream& operator<<(std::ostream& os, const Symbol& s) { return os << s.view(); }

struct Cell {
  // One grapheme: a character plus any zero-width characters joined to it.
  // The cell right of a wide character holds an empty symbol.
  Symbol symbol;
  Modifier modifier;
  Color fg;
  Color bg;
  Color underline_color;
  std::uint8_t reserved = 0;  // fills the last byte, so cells compare as plain memory

  // The diff compares every cell of every frame: one memcmp instead of field by field.
  bool operator==(const Cell& o) const { return std::memcmp(this, &o, sizeof(Cell)) == 0; }

  // Patch: colours the style sets replace ours, then its modifiers are added and removed.
  void set_style(const Style& s) {
    if (s.foreground) fg = *s.foreground;
    if (s.background) bg = *s.background;
    if (s.underline) underline_color = *s.underline;
    modifier = (modifier | s.added) - s.removed;
  }
  // The style that turns a blank cell into this one.
  Style style() const { return Style{fg, bg, underline_color, modifier, Modifier{}}; }
  void reset() {
    symbol.assign(1, ' ');
    fg = bg = underline_color = Color{};
    modifier = Modifier{};
  }
};

static_assert(std::has_unique_object_representations_v<Cell>, "Cell must have no padding");

// One changed cell, as the diff hands it to a backend.
struct CellUpdate {
  std::uint16_t x;
  std::uint16_t y;
  const Cell* cell;
  // Part of the same grapheme cluster as the update before it (the cell left of it).
  bool continues_cluster = false;
};

class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(Rect area);

  // A buffer at (0,0) holding these lines (padded with blanks to the widest), for tests.
  static Buffer with_lines(const std::vector<std::string>& lines);

  const Rect& area() const { return area_; }
  const std::vector<Cell>& content() const { return content_; }

  // Cell at absolute (x, y); the position must lie in area().
  Cell& at(std::uint16_t x, std::uint16_t y) { return content_[index_of(x, y)]; }
  const Cell& at(std::uint16_t x, std::uint16_t y) const { return content_[index_of(x, y)]; }
  // nullptr outside the area.
  Cell* cell(std::uint16_t x, std::uint16_t y) {
    return area_.contains(x, y) ? &at(x, y) : nullptr;
  }
  const Cell* cell(std::uint16_t x, std::uint16_t y) const {
    return area_.contains(x, y) ? &at(x, y) : nullptr;
  }

  std::size_t index_of(std::uint16_t x, std::uint16_t y) const {
    return std::size_t(y - area_.y) * area_.width + std::size_t(x - area_.x);
  }

  // Writes at most max_width cells of `text` from (x, y) on the row, one grapheme
  // (unicode.hpp) a cell, each cell patched with `style`; a control character shows as
  // U+FFFD, a tab as a blank (utf8::on_terminal). Stops at the buffer's right edge and
  // before a wide character that would not fit. Returns the column after the last
  // written cell.
  std::uint16_t set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text,
                            std::size_t max_width, const Style& style);
  std::uint16_t set_string(std::uint16_t x, std::uint16_t y, std::string_view text,
                           const Style& style) {
    return set_stringn(x, y, text, SIZE_MAX, style);
  }
  // A span with `base` under its own style.
  std::uint16_t set_span(std::uint16_t x, std::uint16_t y, const Span& span, std::size_t max_width,
                         const Style& base = {});
  // A line's spans, each with base, then the line's style, then the span's style.
  // Alignment is the caller's business (widgets place the line).
  std::uint16_t set_line(std::uint16_t x, std::uint16_t y, const Line& line, std::size_t max_width,
                         const Style& base = {});

  // Patches every cell of `area` (clipped to the buffer) with `style`.
  void set_style(const Rect& area, const Style& style);

  // Every cell back to blank: a space, default colours, no modifiers.
  void reset();
  // Blank cells inside `area` only.
  void reset(const Rect& area);
  // New area, all cells blank.
  void resize(const Rect& area);

  // The cells of `next` that differ from this buffer (same area assumed), in row
  // order, and with `rewrite_after_non_ascii` the cell after each one sent that holds
  // anything but printable ASCII, changed or not: a terminal that counts that
  // character's cells differently may have drawn over its neighbour, and the backend
  // writes that neighbour at an explicitly placed cursor. With it too, the cells of one
  // grapheme cluster (ClusterBreaks) go together when any of them changed, so that
  // a terminal that joins them is handed the whole cluster. Cells covered by a wide
  // character are left out.
  std::vector<CellUpdate> diff(const Buffer& next, bool rewrite_after_non_ascii = true) const;

  // Row texts, continuation cells of wide characters left out.
  std::vector<std::string> lines() const;
  // Row texts and a list of style runs, for test failure messages.
  std::string debug_string() const;

  bool operator==(const Buffer& o) const { return area_ == o.area_ && content_ == o.content_; }

 private:
  Rect area_;
  std::vector<Cell> content_;
};

// So GoogleTest prints buffers as text and styles.
void PrintTo(const Buffer& buffer, std::ostream* os);

}  // namespace fw::widgets
