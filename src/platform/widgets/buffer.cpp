/*
 * Holds a rectangle of Cells in row-major order and writes text, styles and frame differences on
 * it. Text goes in grapheme by grapheme through set_stringn, which gives a double-width grapheme a
 * blank continuation cell and blanks the other half of any wide character it cuts through;
 * set_span and set_line layer styles onto it. diff compares this buffer with the next frame
 * cluster by cluster and returns CellUpdates that point into the next buffer's cells, so that
 * buffer must outlive them and stay unmodified while they are used. lines and debug_string render
 * the content as text for tests.
 */
#include "platform/widgets/buffer.hpp"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>

#include "platform/widgets/unicode.hpp"

namespace fw::widgets {

namespace {

// A single byte has width 1. An empty symbol, the continuation cell of a wide character, has width
// 0. Otherwise the first code point decides.
int symbol_width(std::string_view s) {
  if (s.size() == 1) return 1;
  if (s.empty()) return 0;
  std::size_t pos = 0;
  return char_width(next_code_point(s, pos));
}

std::string color_name(const Color& c) {
  switch (c.kind) {
    case Color::Kind::Reset: return "default";
    case Color::Kind::Indexed: return "idx" + std::to_string(c.index);
    case Color::Kind::Rgb:
      return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
             ")";
  }
  return "?";
}

std::string modifier_names(Modifier m) {
  static constexpr std::pair<Modifier, const char*> names[] = {
      {Modifier::BOLD, "bold"},
      {Modifier::DIM, "dim"},
      {Modifier::ITALIC, "italic"},
      {Modifier::UNDERLINED, "underlined"},
      {Modifier::SLOW_BLINK, "blink"},
      {Modifier::RAPID_BLINK, "rapid_blink"},
      {Modifier::REVERSED, "reversed"},
      {Modifier::HIDDEN, "hidden"},
      {Modifier::CROSSED_OUT, "crossed_out"},
  };
  std::string out;
  // Flags come in the table's fixed order joined by '|': BOLD with ITALIC gives "bold|italic".
  for (const auto& [flag, name] : names) {
    if (m.contains(flag)) {
      if (!out.empty()) out += '|';
      out += name;
    }
  }
  return out;
}

}  // namespace

// One default Cell per position: width × height of them.
Buffer::Buffer(Rect area) : area_(area), content_(area.area()) {}

Buffer Buffer::with_lines(const std::vector<std::string>& lines) {
  std::size_t width = 0;
  // The buffer is as wide as the widest line's display width; shorter lines leave their right-hand
  // cells at the default.
  for (const auto& l : lines) width = std::max(width, display_width(l));
  Buffer b(Rect{0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(lines.size())});
  for (std::size_t y = 0; y < lines.size(); ++y)
    b.set_string(0, static_cast<std::uint16_t>(y), lines[y], Style{});
  return b;
}

std::uint16_t Buffer::set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text,
                                  std::size_t max_width, const Style& style) {
  // A start outside the area writes nothing and returns x unchanged.
  if (y < area_.y || y >= area_.bottom() || x < area_.x || x >= area_.right()) return x;
  // Never past the row end: max_width 10 at x 75 in an 80-wide area starting at 0 gives a limit of
  // 5.
  const std::size_t limit = std::min<std::size_t>(max_width, area_.right() - x);
  const std::size_t row = std::size_t(y - area_.y) * area_.width;
  const std::uint16_t row_end = area_.right();
  std::size_t used = 0;
  std::uint16_t cx = x;

  // Overwriting half of a wide character leaves the other half blank.
  auto unlink = [&](std::uint16_t px) {
    Cell& c = content_[row + (px - area_.x)];
    // An empty cell is a continuation, so the wide character to its left loses its right half and
    // becomes a space.
    if (c.symbol.empty()) {
      if (px > area_.x) {
        Cell& left = content_[row + (px - 1 - area_.x)];
        if (symbol_width(left.symbol) == 2) left.symbol.assign(1, ' ');
      }
    } else if (c.symbol.size() > 1 && px + 1 < row_end && symbol_width(c.symbol) == 2) {
      Cell& right = content_[row + (px + 1 - area_.x)];
      if (right.symbol.empty()) right.symbol.assign(1, ' ');
    }
  };

  for (std::size_t pos = 0; pos < text.size();) {
    const Grapheme g = next_grapheme(text, pos);
    pos = g.end;
    // Zero-width clusters are skipped whole, without consuming any columns.
    if (g.width == 0) continue;  // nothing of it is written
    const int w = g.width;
    // A grapheme that does not fit ends the write: a width-2 grapheme with only one column left is
    // not written at all.
    if (used + static_cast<std::size_t>(w) > limit) break;
    unlink(cx);
    Cell& cell = content_[row + (cx - area_.x)];
    cell.symbol.assign_grapheme(text, g);
    cell.set_style(style);
    // cx + 1 is still inside the row, because used + 2 <= limit <= right - x.
    if (w == 2) {
      unlink(static_cast<std::uint16_t>(cx + 1));
      Cell& cont = content_[row + (cx + 1 - area_.x)];
      cont.symbol.clear();
      cont.set_style(style);
    }
    cx = static_cast<std::uint16_t>(cx + w);
    used += static_cast<std::size_t>(w);
  }
  // Returns the column after the last written cell; set_line chains its spans from this value.
  return cx;
}

std::uint16_t Buffer::set_span(std::uint16_t x, std::uint16_t y, const Span& span,
                               std::size_t max_width, const Style& base) {
  return set_stringn(x, y, span.content, max_width, base.patch(span.style));
}

std::uint16_t Buffer::set_line(std::uint16_t x, std::uint16_t y, const Line& line,
                               std::size_t max_width, const Style& base) {
  // Styles patch from the outside in: base, then the line's style, then each span's style.
  const Style line_style = base.patch(line.style);
  std::uint16_t cx = x;
  std::size_t left = max_width;
  for (const auto& span : line.spans) {
    if (left == 0) break;
    const std::uint16_t end = set_stringn(cx, y, span.content, left, line_style.patch(span.style));
    // A span that wrote nothing leaves left unchanged, and the next span starts at the same
    // column.
    left -= std::min<std::size_t>(left, end - cx);
    cx = end;
  }
  return cx;
}

void Buffer::set_style(const Rect& area, const Style& style) {
  if (style == Style{}) return;  // most rows and cells set nothing
  const Rect r = area.intersection(area_);
  for (std::uint16_t y = r.y; y < r.bottom(); ++y) {
    Cell* row = &content_[index_of(r.x, y)];
    for (std::uint16_t i = 0; i < r.width; ++i) row[i].set_style(style);
  }
}

void Buffer::reset() {
  static const Cell blank{};  // copied from memory: rebuilding it per cell stalls on the stack
  std::fill(content_.begin(), content_.end(), blank);
}

void Buffer::reset(const Rect& area) {
  const Rect r = area.intersection(area_);
  if (r.is_empty()) return;
  for (std::uint16_t y = r.y; y < r.bottom(); ++y) {
    // Keep wide characters straddling the edges whole or blank, never half.
    set_stringn(r.x, y, std::string(r.width, ' '), r.width, Style::reset());
  }
}

void Buffer::resize(const Rect& area) {
  area_ = area;
  // Every cell becomes default; old content is not carried over to the new positions.
  content_.assign(area.area(), Cell{});
}

std::vector<CellUpdate> Buffer::diff(const Buffer& next, bool rewrite_after_non_ascii) const {
  std::vector<CellUpdate> updates;
  const std::uint16_t w = next.area_.width;
  // Of another size, every cell counts as changed.
  const bool same_size = content_.size() == next.content_.size();
  const Cell* before = content_.data();
  const Cell* after = next.content_.data();
  for (std::uint16_t y = 0; y < next.area_.height; ++y) {
    // Set after a cell other than printable ASCII is sent: the cell after it goes too.
    bool follows_non_ascii = false;
    // Indexes are relative to the buffers; the positions in the updates become absolute by adding
    // next.area_'s origin.
    const std::size_t row = std::size_t(y) * w;
    // Sends the cells [from, to) of one cluster when one of them changed.
    auto send = [&](std::uint16_t from, std::uint16_t to) {
      // memcmp compares the cells' bytes over the whole cluster rather than calling any equality
      // operator, so the whole cluster is sent when any of it differs.
      const bool changed =
          follows_non_ascii || !same_size ||
          std::memcmp(before + row + from, after + row + from, sizeof(Cell) * (to - from)) != 0;
      if (!changed) return;
      const Cell& head = after[row + from];
      for (std::uint16_t x = from; x < to; ++x) {
        // The wide character to the left already covers this cell.
        if (after[row + x].symbol.empty()) continue;
        updates.push_back(CellUpdate{static_cast<std::uint16_t>(next.area_.x + x),
                                     static_cast<std::uint16_t>(next.area_.y + y), &after[row + x],
                                     x != from});
      }
      // After a cluster that is anything but a single printable ASCII cell, the next cluster is
      // sent even when it is unchanged.
      follows_non_ascii =
          rewrite_after_non_ascii && !(head.symbol.is_printable_ascii() && to == from + 1);
    };
    ClusterBreaks breaks;
    // The empty cells inside [start, x) are continuations; send skips them, but memcmp still
    // compares them.
    std::uint16_t start = w;  // where the cluster being gathered starts; w for none
    for (std::uint16_t x = 0; x < w; ++x) {
      const Cell& nx = after[row + x];
      if (nx.symbol.empty()) continue;
      // Trusting the terminal's widths is sending what was sent before: cell by cell.
      if (!rewrite_after_non_ascii || breaks.starts_cluster(nx.symbol)) {
        if (start != w) send(start, x);
        start = x;
      }
    }
    // Sends the last cluster gathered on the row.
    if (start != w) send(start, w);
  }
  return updates;
}

std::vector<std::string> Buffer::lines() const {
  std::vector<std::string> out;
  out.reserve(area_.height);
  for (std::uint16_t y = 0; y < area_.height; ++y) {
    std::string line;
    for (std::uint16_t x = 0; x < area_.width; ++x)
      line += content_[std::size_t(y) * area_.width + x].symbol;
    out.push_back(std::move(line));
  }
  return out;
}

std::string Buffer::debug_string() const {
  std::ostringstream os;
  os << "Buffer " << area_.width << "x" << area_.height << " at (" << area_.x << "," << area_.y
     << ")\n";
  for (const auto& l : lines()) os << "  \"" << l << "\"\n";
  os << "styles:\n";
  for (std::uint16_t y = 0; y < area_.height; ++y) {
    std::uint16_t run_start = 0;
    // Gathers runs of equal style; x == width closes the row's last run.
    for (std::uint16_t x = 1; x <= area_.width; ++x) {
      const Cell& a = content_[std::size_t(y) * area_.width + run_start];
      const bool end = x == area_.width;
      if (!end) {
        const Cell& b = content_[std::size_t(y) * area_.width + x];
        if (a.fg == b.fg && a.bg == b.bg && a.underline_color == b.underline_color &&
            a.modifier == b.modifier)
          continue;
      }
      // Runs in the default style are left out of the listing.
      if (a.fg != Color{} || a.bg != Color{} || a.underline_color != Color{} ||
          !a.modifier.is_empty()) {
        os << "  y=" << y << " x=" << run_start << ".." << (x - 1) << ": fg=" << color_name(a.fg)
           << " bg=" << color_name(a.bg);
        if (a.underline_color != Color{}) os << " ul=" << color_name(a.underline_color);
        if (!a.modifier.is_empty()) os << " " << modifier_names(a.modifier);
        os << "\n";
      }
      run_start = x;
    }
  }
  return os.str();
}

// The printer GoogleTest looks up for a Buffer in its assertion messages.
void PrintTo(const Buffer& buffer, std::ostream* os) { *os << "\n" << buffer.debug_string(); }

}  // namespace fw::widgets
