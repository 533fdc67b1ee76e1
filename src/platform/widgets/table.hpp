#pragma once
// A grid of cells with a header row, column constraints and a persistent
// cursor of a selected row and a selected column.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/block.hpp"
#include "platform/widgets/buffer.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/text.hpp"

namespace fw::widgets {

struct TableState {
  std::optional<std::size_t> selected;         // row, clamped by drawing
  std::optional<std::size_t> selected_column;  // never adjusted by drawing
  std::size_t offset = 0;                      // first row shown
  std::size_t column_offset = 0;  // first scrolled column shown (see Table::scroll_columns)
  bool operator==(const TableState&) const = default;
};

// A cell is one span (the cheap, common case: a grid builds hundreds each
// frame) or, when made from a Line or Text, that whole text.
struct TableCell {
  Span span;  // used when `text` is empty; its line feeds start new lines
  std::optional<Text> text;
  Style style;  // over the cell's rectangle, under its text

  TableCell() = default;
  TableCell(Text t, Style s = {}) : text(std::move(t)), style(s) {}
  TableCell(Line l, Style s = {}) : text(Text(std::move(l))), style(s) {}
  TableCell(Span sp, Style s = {}) : span(std::move(sp)), style(s) {}
  TableCell(const char* t, Style s = {}) : span(t), style(s) {}
  TableCell(std::string t, Style s = {}) : span(std::move(t)), style(s) {}
  TableCell(std::string_view t, Style s = {}) : span(t), style(s) {}
};

struct Row {
  std::vector<TableCell> cells;
  Style style;  // over the row's whole width, under its cells
  std::uint16_t height = 1;

  Row() = default;
  Row(std::vector<TableCell> c, Style s = {}) : cells(std::move(c)), style(s) {}
};

struct Table {
  std::vector<Row> rows;
  std::vector<Constraint> widths;  // one per column; cells past the last are not drawn
  std::uint16_t column_spacing = 1;
  std::optional<Row> header;  // stays at the top; rows scroll below it
  Style style;                // over the whole area before the box (not again inside)
  std::optional<Block> block;
  Style row_highlight_style;     // the selected row
  Style column_highlight_style;  // the selected column, over all shown rows
  Style cell_highlight_style;    // the cell at the selected row and column
  std::string highlight_symbol;  // gutter of the selected row; "" for none
  // When the columns' widths do not fit, show a window of them that holds the
  // selected column, the first `frozen_columns` always at the left; otherwise
  // every column shares the width.
  bool scroll_columns = false;
  std::size_t frozen_columns = 0;

  void render(const Rect& area, Buffer& buf) const;
  // Clamps state.selected to the rows, moves state.offset the least that
  // shows the selected row (and, with scroll_columns, state.column_offset the
  // least that shows the selected column); state.selected_column is left as it is.
  void render(const Rect& area, Buffer& buf, TableState& state) const;

  // The column rectangles (x and width) inside `area` when every column is shown.
  std::vector<Rect> column_areas(const Rect& area, bool with_gutter) const;

  // The columns drawn for this cursor, by index, with their rectangles; updates
  // state.column_offset when scroll_columns is set.
  std::vector<std::pair<std::size_t, Rect>> shown_columns(const Rect& inner, bool with_gutter,
                                                          TableState& state) const;
};

}  // namespace fw::widgets
