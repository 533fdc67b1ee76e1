#include "platform/widgets/paragraph.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/widgets/unicode.hpp"

namespace fw::widgets {

namespace {

struct Piece {
  std::string_view symbol;
  std::uint8_t width;
  bool blank;
  Style style;  // line style patched with the span's
};

using Row = std::vector<Piece>;

// Whether a grapheme is a blank that wrapping may break at and trim.
bool is_blank(std::string_view s, const Grapheme& g) {
  const char c0 = s[g.begin];
  return c0 == ' ' || c0 == '\t' || s.substr(g.begin, 3) == "\xE3\x80\x80";
}

// The running cell count of one line as its graphemes are taken in. Once past
// `max_cells` nothing more can show. With `blank_run_cap` set, a run of blanks counts
// nothing and keeps at most that many: wrapping with trimming drops a run at a break
// and keeps no more of a trailing one than a row holds, so a longer run shows the same.
struct CellCount {
  std::size_t max_cells;
  std::size_t blank_run_cap;
  std::size_t cells = 0;
  std::size_t blank_run = 0;

  bool full() const { return cells > max_cells; }
  // Counts a grapheme of width w > 0; false when it is a blank past the cap, left out.
  bool take(bool blank, int w) {
    if (blank && blank_run_cap > 0) {
      if (blank_run >= blank_run_cap) return false;
      ++blank_run;
    } else {
      blank_run = 0;
      cells += static_cast<std::size_t>(w);
    }
    return true;
  }
};

// How many cells of a line the rows can use, and the blank run cap (see CellCount).
CellCount line_budget(const Paragraph& p, std::uint16_t width, std::size_t rows_left) {
  if (!p.wrap) return CellCount{width, 0};
  // One row's width more than the rows can hold: enough to decide where the last
  // shown row breaks.
  const std::size_t cells = rows_left > SIZE_MAX / (std::size_t{width} + 1)
                                ? SIZE_MAX
                                : (rows_left + 1) * (std::size_t{width} + 1);
  return CellCount{cells, p.wrap->trim ? std::size_t{width} + 1 : 0};
}

// Collects the line's graphemes, stopping once they are wider than the count allows:
// what lies past that cannot be shown.
void collect(const Line& line, const Style& base, CellCount count, Row& out) {
  const Style line_style = base.patch(line.style);
  for (const auto& span : line.spans) {
    if (count.full()) break;
    const Style st = line_style.patch(span.style);
    const std::string_view s = span.content;
    for (std::size_t pos = 0; pos < s.size();) {
      const Grapheme g = next_grapheme(s, pos);
      pos = g.end;
      if (g.width == 0) continue;  // nothing of it is written
      if (count.full()) break;
      const bool blank = is_blank(s, g);
      if (!count.take(blank, g.width)) continue;
      out.push_back(
          Piece{s.substr(g.begin, g.end - g.begin), static_cast<std::uint8_t>(g.width), blank, st});
    }
  }
}

std::size_t row_width(const Row& r) {
  std::size_t w = 0;
  for (const auto& g : r) w += g.width;
  return w;
}

// Greedy word wrap. A blank run at a break is dropped; words wider than the
// row are broken at the edge.
void wrap_row(const Row& in, std::size_t width, bool trim, std::size_t max_rows,
              std::vector<Row>& out) {
  const std::size_t first = out.size();
  Row cur;
  std::size_t cur_w = 0;
  bool original_start = true;  // still in the indentation of the source line
  auto push = [&] {
    out.push_back(std::move(cur));
    cur.clear();
    cur_w = 0;
    original_start = false;
  };
  auto emit = [&](const Piece& g) {
    if (cur_w + g.width > width) {
      push();
      if (g.blank) return;
    }
    if (g.width > width) return;  // a wide character in a one-cell row
    cur.push_back(g);
    cur_w += g.width;
  };

  std::size_t i = 0;
  while (i < in.size() && out.size() - first < max_rows) {
    std::size_t j = i;
    const bool blank = in[i].blank;
    std::size_t run_w = 0;
    while (j < in.size() && in[j].blank == blank) run_w += in[j++].width;
    if (blank) {
      const bool at_start = cur_w == 0;
      if (at_start && (trim || !original_start)) {
        // leading blanks of a shown line
      } else if (j == in.size()) {
        for (std::size_t k = i; k < j && cur_w + in[k].width <= width; ++k) {
          cur.push_back(in[k]);
          cur_w += in[k].width;
        }
      } else {
        // Blanks between words: keep them only if the next word fits after them.
        std::size_t word_w = 0;
        for (std::size_t k = j; k < in.size() && !in[k].blank; ++k) word_w += in[k].width;
        if (cur_w > 0 && cur_w + run_w + word_w > width && word_w <= width) {
          push();
        } else {
          for (std::size_t k = i; k < j; ++k) emit(in[k]);
        }
      }
    } else {
      if (cur_w > 0 && cur_w + run_w > width && run_w <= width) push();
      for (std::size_t k = i; k < j; ++k) emit(in[k]);
    }
    i = j;
  }
  if (!cur.empty() || out.empty() || original_start) out.push_back(std::move(cur));
}

// The rows of the text at this width, at most `max_rows` of them: a text can be far
// longer than the area that shows it.
std::vector<std::pair<Row, Alignment>> layout_rows(const Paragraph& p, std::uint16_t width,
                                                   std::size_t max_rows) {
  std::vector<std::pair<Row, Alignment>> rows;
  const Alignment text_align = p.text.alignment.value_or(p.alignment);
  for (const auto& line : p.text.lines) {
    if (rows.size() >= max_rows) break;
    const std::size_t rows_left = max_rows - rows.size();
    const Alignment a = line.alignment.value_or(text_align);
    Row r;
    collect(line, p.text.style, line_budget(p, width, rows_left), r);
    if (!p.wrap) {
      rows.emplace_back(std::move(r), a);
      continue;
    }
    std::vector<Row> wrapped;
    wrap_row(r, width, p.wrap->trim, rows_left, wrapped);
    for (auto& w : wrapped) {
      if (rows.size() >= max_rows) break;
      rows.emplace_back(std::move(w), a);
    }
  }
  return rows;
}

}  // namespace

std::size_t Paragraph::reach(std::string_view line, std::uint16_t width,
                             std::size_t rows) const {
  CellCount count = line_budget(*this, width, rows);
  for (std::size_t pos = 0; pos < line.size();) {
    const Grapheme g = next_grapheme(line, pos);
    pos = g.end;
    if (g.width == 0) continue;
    if (count.full()) return g.begin;
    count.take(is_blank(line, g), g.width);
  }
  return line.size();
}

std::size_t Paragraph::line_count(std::uint16_t width) const {
  return layout_rows(*this, width, SIZE_MAX).size();
}

void Paragraph::render(const Rect& raw_area, Buffer& buf) const {
  const Rect area = raw_area.intersection(buf.area());
  if (area.is_empty()) return;
  buf.set_style(area, style);
  Rect inner = area;
  if (block) {
    block->render(area, buf);
    inner = block->inner(area);
    buf.set_style(inner, style);
  }
  if (inner.is_empty()) return;

  const auto rows = layout_rows(*this, inner.width, std::size_t{scroll} + inner.height);
  std::uint16_t y = inner.y;
  for (std::size_t i = scroll; i < rows.size() && y < inner.bottom(); ++i, ++y) {
    const auto& [row, align] = rows[i];
    const std::size_t w = row_width(row);
    std::uint16_t x = inner.x;
    if (w < inner.width) {
      if (align == Alignment::Center)
        x = static_cast<std::uint16_t>(x + (inner.width - w) / 2);
      else if (align == Alignment::Right)
        x = static_cast<std::uint16_t>(x + (inner.width - w));
    }
    for (const auto& g : row) {
      if (x + g.width > inner.right()) break;
      x = buf.set_stringn(x, y, g.symbol, g.width, g.style);
    }
  }
}

}  // namespace fw::widgets
