/*
 * Builds the grid widget that Browse and the query result share. grid_widths gives each column a
 * minimum width from the byte lengths of its header and values. browse_rows turns values into
 * numbered, striped rows whose text shown_prefix has cut. grid_table assembles rows, widths and a
 * header into a boxed table that scrolls sideways while the row-number column stays in place.
 * Callers render the table with their own grid state.
 */
#include "ui/table_view/draw_grid.hpp"

#include <algorithm>
#include <charconv>

#include "platform/widgets/block.hpp"
#include "ui/palette.hpp"

namespace fw::ui {

using namespace widgets;

namespace {

// Counts decimal digits, with 0 counting as one digit.
std::size_t digit_count(std::size_t n) {
  std::size_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

std::size_t value_width(const CellValue& v) {
  switch (v.kind()) {
    // Text counts with its full byte length, including lines past the first that value_cell never
    // shows.
    case CellValue::Kind::Text: return v.raw().size();
    // These match the bytes of "null" and "[Blob]" that value_cell shows.
    case CellValue::Kind::Null: return 4;
    case CellValue::Kind::Blob: return 6;
  }
  return 0;
}

std::string number_text(std::size_t n) {
  char buf[24];
  // 24 bytes hold any 64-bit value, which has at most 20 digits.
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  return std::string(buf, end);
}

}  // namespace

std::vector<Constraint> grid_widths(const std::vector<std::string>& columns,
                                    const std::vector<std::vector<CellValue>>& rows,
                                    std::size_t start) {
  std::vector<std::size_t> widths(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) widths[i] = columns[i].size();
  for (const auto& row : rows) {
    // Only the columns a row shares with the header count toward the widths.
    const std::size_t n = std::min(row.size(), columns.size());
    for (std::size_t i = 0; i < n; ++i) widths[i] = std::max(widths[i], value_width(row[i]));
  }
  std::vector<Constraint> out;
  out.reserve(columns.size() + 1);
  // The number column fits the largest row number on the page. Example: start 90 with 15 rows
  // gives digit_count(105) = 3; an empty page gets 1.
  out.push_back(Constraint::min(
      static_cast<std::uint16_t>(rows.empty() ? 1 : digit_count(start + rows.size()))));
  // The count wraps at 16 bits: a 65,536-byte value asks for no width at all.
  for (std::size_t w : widths) out.push_back(Constraint::min(static_cast<std::uint16_t>(w)));
  return out;
}

Row grid_header(const std::vector<std::string>& columns) {
  Row header;
  header.cells.reserve(columns.size() + 1);
  header.cells.emplace_back(Span("#", fg(DARK_GRAY)));
  for (const auto& c : columns) header.cells.emplace_back(Span(c));
  header.style = Style{}.bold().underlined();
  return header;
}

// Example: a width of 80 cells allows 81 * 16 = 1296 bytes.
std::size_t shown_bytes(std::uint16_t width) { return (static_cast<std::size_t>(width) + 1) * 16; }

std::string_view shown_prefix(std::string_view text, std::size_t max_bytes) {
  // Look no further than what can show: a value can be megabytes without a line feed.
  std::string_view line = text.substr(0, max_bytes);
  line = line.substr(0, line.find('\n'));
  // Backing off is needed only when the cut came from max_bytes inside the text; a cut at a line
  // feed is already a character boundary.
  if (line.size() < text.size() && line.size() == max_bytes) {
    // Back off to the start of a character (at most three continuation bytes).
    std::size_t end = line.size();
    // text[end] is the first byte left out, and while it is a continuation byte the cut has split
    // a character. Example: a 3-byte character starting at max_bytes - 1 makes the loop stop at
    // its lead byte, so the cut falls just before that character.
    for (int i = 0; i < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i)
      --end;
    line = line.substr(0, end);
  }
  return line;
}

TableCell value_cell(const CellValue& value, std::size_t max_bytes) {
  switch (value.kind()) {
    case CellValue::Kind::Null: return TableCell(Span("null", fg(DARK_GRAY).italic()));
    case CellValue::Kind::Blob: return TableCell(Span("[Blob]", fg(DARK_GRAY)));
    case CellValue::Kind::Text: break;
  }
  // Rows are one line high: only the first line of a value shows.
  return TableCell(Span(shown_prefix(value.raw(), max_bytes)));
}

std::vector<Row> browse_rows(std::span<const std::vector<CellValue>> rows, std::size_t start,
                             std::size_t max_bytes) {
  std::vector<Row> out;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Row row;
    row.cells.reserve(rows[i].size() + 1);
    row.cells.emplace_back(Span(number_text(start + i + 1), fg(DARK_GRAY)));
    for (const auto& v : rows[i]) row.cells.push_back(value_cell(v, max_bytes));
    // Odd indices are counted from the page's first row, so striping restarts on each page.
    if (i % 2 == 1) row.style = Style{}.bg(STRIPE_BG);
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<Row> result_rows(std::span<const std::vector<CellValue>> rows, std::size_t max_bytes) {
  return browse_rows(rows, 0, max_bytes);
}

Table grid_table(const std::vector<std::string>& columns, std::vector<Row> rows,
                 std::vector<Constraint> widths, Line title) {
  Table table;
  table.rows = std::move(rows);
  table.widths = std::move(widths);
  table.column_spacing = 2;
  table.header = grid_header(columns);
  table.style = fg(GRAY);
  Block block = Block::rounded(box_style());
  block.padding = Padding::uniform(1);
  block.title(std::move(title));
  table.block = std::move(block);
  // The cursor cell shows in reversed colours.
  table.cell_highlight_style = Style{}.reversed();
  // Columns wider than the grid scroll; the row numbers stay.
  table.scroll_columns = true;
  table.frozen_columns = 1;
  return table;
}

}  // namespace fw::ui
