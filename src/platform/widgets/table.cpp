/*
 * Draws a table in a fixed order: the base style and block, a header row at the top, rows from
 * state.offset below it, then the row, column and cell highlights, so the cell highlight lands on
 * top. render first clamps the cursor in TableState, so the caller gets consistent values even
 * when nothing is drawn. shown_columns chooses the columns, scrolling a window around the selected
 * column when scroll_columns is set. column_areas then lays those columns out to the right of the
 * gutter.
 */
#include "platform/widgets/table.hpp"

#include <algorithm>

#include "platform/widgets/unicode.hpp"

namespace fw::widgets {

namespace {

using Columns = std::vector<std::pair<std::size_t, Rect>>;

// Paints the row style across the full inner width, then each shown column's cell style and text.
// A cell missing from the row leaves only the row style, and text lines past the row height are
// dropped.
void draw_row(const Row& row, const Columns& columns, std::uint16_t y, std::uint16_t height,
              const Rect& inner, Buffer& buf) {
  buf.set_style(Rect{inner.x, y, inner.width, height}, row.style);
  for (const auto& [index, area] : columns) {
    if (index >= row.cells.size()) continue;
    const TableCell& cell = row.cells[index];
    const Rect r{area.x, y, area.width, height};
    buf.set_style(r, cell.style);
    if (r.width == 0) continue;
    if (cell.text) {
      for (std::uint16_t li = 0; li < height && li < cell.text->lines.size(); ++li) {
        const Line& line = cell.text->lines[li];
        // The line's own alignment wins over the text's, which wins over left.
        const Alignment a = line.alignment.value_or(cell.text->alignment.value_or(Alignment::Left));
        const std::size_t w = line.width();
        std::uint16_t x = r.x;
        if (w < r.width && a == Alignment::Center)
          x = static_cast<std::uint16_t>(x + (r.width - w) / 2);
        if (w < r.width && a == Alignment::Right) x = static_cast<std::uint16_t>(x + (r.width - w));
        buf.set_line(x, static_cast<std::uint16_t>(y + li), line, r.width - (x - r.x),
                     cell.text->style);
      }
    } else {
      // The span's line feeds split it over the row's lines; the loop stops at the row height or
      // when no line feed is left.
      std::string_view rest = cell.span.content;
      for (std::uint16_t li = 0; li < height; ++li) {
        const auto nl = rest.find('\n');
        buf.set_stringn(r.x, static_cast<std::uint16_t>(y + li), rest.substr(0, nl), r.width,
                        cell.span.style);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
      }
    }
  }
}

}  // namespace

std::vector<Rect> Table::column_areas(const Rect& inner, bool with_gutter) const {
  // The gutter is as wide as the highlight symbol, cut to the inner width so the width left for
  // columns cannot wrap below zero.
  const std::size_t gutter = with_gutter ? display_width(highlight_symbol) : 0;
  const std::uint16_t g = static_cast<std::uint16_t>(std::min<std::size_t>(gutter, inner.width));
  const Rect cols_area{static_cast<std::uint16_t>(inner.x + g), inner.y,
                       static_cast<std::uint16_t>(inner.width - g), inner.height};
  return Layout{Direction::Horizontal, widths}.with_spacing(column_spacing).split(cols_area);
}

Columns Table::shown_columns(const Rect& inner, bool with_gutter, TableState& state) const {
  const std::size_t n = widths.size();
  std::vector<std::size_t> picked;
  if (scroll_columns && n > 0) {
    const std::size_t gutter = with_gutter ? display_width(highlight_symbol) : 0;
    const std::size_t room = inner.width > gutter ? inner.width - gutter : 0;
    const std::size_t frozen = std::min(frozen_columns, n);
    // The least width a column asks for: only Min and Length give a number, and every other
    // constraint counts as one cell.
    auto need = [&](std::size_t i) -> std::size_t {
      const Constraint& c = widths[i];
      return c.kind == Constraint::Kind::Min || c.kind == Constraint::Kind::Length ? c.value : 1;
    };
    std::size_t frozen_width = 0;
    for (std::size_t i = 0; i < frozen; ++i) frozen_width += need(i) + (i > 0 ? column_spacing : 0);
    // Whether the frozen columns and columns first..last fit side by side.
    auto fits = [&](std::size_t first, std::size_t last) {
      std::size_t w = frozen_width;
      for (std::size_t i = first; i <= last; ++i) {
        // Spacing goes before every column except the very first of the strip: the first scrolled
        // column gets it only when frozen columns stand to its left.
        w += need(i) + (i > first || frozen > 0 ? column_spacing : 0);
        if (w > room) return false;
      }
      return true;
    };
    std::size_t offset = frozen;
    // The saved offset matters only when the scrolled columns do not all fit; otherwise it is
    // reset to the first non-frozen column.
    if (frozen < n && !fits(frozen, n - 1)) {
      offset = std::clamp(state.column_offset, frozen, n - 1);
      if (state.selected_column && *state.selected_column >= frozen && *state.selected_column < n) {
        const std::size_t sel = *state.selected_column;
        // A selected column left of the window becomes its start; one to the right pushes the
        // start rightward one column at a time until offset..sel fit, the least move that shows
        // it.
        if (sel < offset) offset = sel;
        while (offset < sel && !fits(offset, sel)) ++offset;
      }
    }
    state.column_offset = offset;
    for (std::size_t i = 0; i < frozen; ++i) picked.push_back(i);
    for (std::size_t i = offset; i < n; ++i) {
      // The column at offset is always taken even if too wide; later ones only while they still
      // fit.
      if (i > offset && !fits(offset, i)) break;
      picked.push_back(i);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) picked.push_back(i);
  }

  std::vector<Constraint> constraints;
  constraints.reserve(picked.size());
  for (std::size_t i : picked) constraints.push_back(widths[i]);
  // A table holding just the picked constraints, so column_areas lays out only those columns.
  Table shown = {};
  shown.widths = std::move(constraints);
  shown.column_spacing = column_spacing;
  shown.highlight_symbol = highlight_symbol;
  const auto areas = shown.column_areas(inner, with_gutter);
  Columns out;
  out.reserve(picked.size());
  for (std::size_t k = 0; k < picked.size() && k < areas.size(); ++k)
    out.emplace_back(picked[k], areas[k]);
  return out;
}

void Table::render(const Rect& area, Buffer& buf) const {
  TableState state;
  render(area, buf, state);
}

void Table::render(const Rect& area, Buffer& buf, TableState& state) const {
  const Rect inner = render_base(area, buf, style, block);

  // Adjust the cursor before anything can return early: the caller keeps it.
  const std::uint16_t header_h = header ? std::min(header->height, inner.height) : 0;
  // header_h is clamped to inner.height, so this subtraction cannot underflow.
  const std::size_t body_h = inner.height - header_h;
  if (rows.empty()) {
    state.selected.reset();
    state.offset = 0;
  } else {
    // A selection or offset past the last row moves to the last row.
    if (state.selected && *state.selected >= rows.size()) state.selected = rows.size() - 1;
    if (state.offset >= rows.size()) state.offset = rows.size() - 1;
    if (state.selected) {
      const std::size_t sel = *state.selected;
      if (sel < state.offset) {
        state.offset = sel;
      } else {
        std::size_t used = 0;
        // Sums the heights from offset through the selected row, then drops rows at the top while
        // they overflow the body, never past the selected row itself. Example: rows of height 2,
        // body 5, offset 0, selected 3: used 8, then 6 at offset 1, then 4 at offset 2.
        for (std::size_t i = state.offset; i <= sel; ++i) used += rows[i].height;
        while (used > body_h && state.offset < sel) used -= rows[state.offset++].height;
      }
    }
  }
  if (inner.is_empty()) return;

  // The gutter is reserved only while a row is selected, so the columns shift right when a
  // selection appears.
  const bool gutter = state.selected.has_value() && !highlight_symbol.empty();
  const Columns columns = shown_columns(inner, gutter, state);
  std::optional<Rect> selected_column;
  for (const auto& [index, r] : columns)
    if (state.selected_column && *state.selected_column == index) selected_column = r;

  std::uint16_t y = inner.y;
  if (header && header_h > 0) {
    draw_row(*header, columns, y, header_h, inner, buf);
    y = static_cast<std::uint16_t>(y + header_h);
  }
  const std::uint16_t body_top = y;
  std::optional<Rect> selected_cell;
  for (std::size_t i = state.offset; i < rows.size() && y < inner.bottom(); ++i) {
    const Row& row = rows[i];
    // The last row drawn is cut to the lines left in the inner area.
    const std::uint16_t h =
        std::min<std::uint16_t>(row.height, static_cast<std::uint16_t>(inner.bottom() - y));
    draw_row(row, columns, y, h, inner, buf);
    if (state.selected && *state.selected == i) {
      // The symbol is written with an empty style, so it keeps the row style below it; the row
      // highlight then covers the whole width, gutter included.
      if (gutter) buf.set_stringn(inner.x, y, highlight_symbol, inner.width, Style{});
      buf.set_style(Rect{inner.x, y, inner.width, h}, row_highlight_style);
      if (selected_column) selected_cell = Rect{selected_column->x, y, selected_column->width, h};
    }
    y = static_cast<std::uint16_t>(y + h);
  }
  // The column highlight spans only the body rows actually drawn, from body_top to y, not the
  // header.
  if (selected_column) {
    const Rect& c = *selected_column;
    buf.set_style(Rect{c.x, body_top, c.width, static_cast<std::uint16_t>(y - body_top)},
                  column_highlight_style);
  }
  if (selected_cell) buf.set_style(*selected_cell, cell_highlight_style);
}

}  // namespace fw::widgets
