/*
 * Draws the right pane: its tab bar, its key hints, the Browse tab and the Schema tab. The Browse
 * tab splits its area into a grid, a one-cell-wide scrollbar beside the grid and a three-line
 * preview box below it. It builds the grid from the page in view.browse with the shared grid
 * helpers and renders it with the view's grid state. The scrollbar state is then refreshed from
 * the page offset and the cursor row. The Schema tab shows the highlighted table's SQL with
 * leading and trailing whitespace trimmed.
 */
#include "ui/table_view/draw_browse.hpp"

#include <fmt/format.h>

#include "platform/widgets/block.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/paragraph.hpp"
#include "platform/widgets/scrollbar.hpp"
#include "ui/palette.hpp"
#include "ui/table_view/draw_grid.hpp"
#include "ui/table_view/draw_parts.hpp"

namespace fw::ui {

using namespace widgets;

void draw_right_tab_bar(const TableView& view, const Rect& area, Buffer& buf) {
  static const TabTitles titles = {{" Browse ", "[L]"}, {" Schema ", "[H]"}, {" Query ", "[;]"}};
  // The right_tab value is used as the index of its title, so the enum order must match the order
  // of the titles.
  draw_tab_bar(titles, static_cast<std::size_t>(view.right_tab), true, area, buf);
}

void draw_right_hint_row(const Rect& area, Buffer& buf) {
  draw_hint_row({Span(" Scroll↑↓ "), key_span("[i/k]"), Span(" Scroll←→ "), key_span("[j/l]"),
                 Span(" Page "), key_span("[u/d]"), Span(" Copy "), key_span("[c]")},
                area, buf);
}

namespace {

void draw_preview(const TableView& view, std::size_t start, const Rect& area, Buffer& buf) {
  // Dereferenced without a check: the only caller draws the preview only when both cursor indices
  // are set.
  const std::size_t r = *view.browse.grid.selected;
  const std::size_t k = *view.browse.grid.selected_column;
  // Grid column 0 holds row numbers, so it previews the first cell, the same as copying a value.
  const std::size_t c = k == 0 ? 0 : k - 1;
  if (r >= view.browse.rows.size() || c >= view.browse.rows[r].size()) return;
  const CellValue& value = view.browse.rows[r][c];
  const std::string name = c < view.browse.columns.size() ? view.browse.columns[c] : std::string();

  Span text;
  switch (value.kind()) {
    // Only the first line shows, and of that only what fits the box.
    case CellValue::Kind::Text:
      // Only the first line of the value shows, cut to the bytes a box this wide could hold.
      text = Span(std::string(shown_prefix(value.raw(), shown_bytes(area.width))), fg(GRAY));
      break;
    case CellValue::Kind::Null: text = Span("null", fg(DARK_GRAY).italic()); break;
    case CellValue::Kind::Blob: text = Span("[Blob]", fg(DARK_GRAY)); break;
  }
  Block block = Block::rounded(box_style());
  block.title(Line{Span(" Preview ", accent_bold()),
                   colored(fmt::format("({},{}) ", start + r + 1, c + 1), DARK_GRAY),
                   colored("│ ", DARK_GRAY), colored(name, ACCENT)});
  Paragraph preview;
  preview.text = Text::styled(text.content, text.style);
  preview.block = std::move(block);
  preview.wrap = Wrap{true};
  preview.render(area, buf);
}

}  // namespace

void draw_browse_tab(TableView& view, const Catalog& catalog, const Rect& content, Buffer& buf) {
  const fw::Table* table = selected_catalog_table(view, catalog);
  if (table == nullptr) return;
  // The rows are those of the table last loaded, which is not the highlighted entry
  // while a search is typed: the title and the count name that table. Before the first
  // load there are no rows, and the title names the highlighted table.
  if (view.browse.shown_table) table = shown_catalog_table(view, catalog);
  if (table == nullptr) return;
  const std::size_t total =
      table->row_count ? static_cast<std::size_t>(*table->row_count) : view.browse.rows.size();
  // The index of the page's first row in the whole table. Example: page 2 with page_size 100
  // starts at 200.
  const std::size_t start = view.browse.page * view.browse.page_size;

  const auto [upper, preview_area] = Layout::vertical({Constraint::fill(1), Constraint::length(3)})
                                         .with_margin(2)
                                         .split_n<2>(content);
  const auto [grid_area, scroll_area] =
      Layout::horizontal({Constraint::fill(1), Constraint::length(1)}).split_n<2>(upper);

  // Example: start 200 with 50 loaded rows gives "201-250 of N rows"; an empty first page gives
  // "0-0".
  const std::size_t first = view.browse.rows.empty() ? 0 : start + 1;
  Line title{
      Span(fmt::format(" {} ", display_name(*table)), accent_bold()),
      colored(fmt::format("── {}-{} of {} rows · {} cols ", first, start + view.browse.rows.size(),
                          total, view.browse.columns.size()),
              DARK_GRAY)};
  const widgets::Table grid = grid_table(
      view.browse.columns, browse_rows(view.browse.rows, start, shown_bytes(grid_area.width)),
      grid_widths(view.browse.columns, view.browse.rows, start), std::move(title));
  grid.render(grid_area, buf, view.browse.grid);

  const bool has_cell = view.browse.grid.selected && view.browse.grid.selected_column;
  view.browse.scrollbar.content_length = total;
  // The position counts rows of the whole table: the page offset plus the cursor row, or the page
  // offset when there is no cursor.
  view.browse.scrollbar.position = start + (has_cell ? *view.browse.grid.selected : 0);
  view.browse.scrollbar.viewport_content_length = 0;
  Scrollbar bar;
  bar.thumb_style = fg(DARK_GRAY);
  bar.track_style = fg(DARK_GRAY);
  bar.render(scroll_area, buf, view.browse.scrollbar);

  // The preview appears only with a full cursor, which draw_preview relies on when it dereferences
  // both indices.
  if (has_cell) draw_preview(view, start, preview_area, buf);
}

void draw_schema_tab(const TableView& view, const Catalog& catalog, const Rect& content,
                     Buffer& buf) {
  const fw::Table* table = selected_catalog_table(view, catalog);
  if (table == nullptr) return;
  // Empty SQL, or SQL that is only whitespace, shows a placeholder instead.
  const auto first = table->sql.find_first_not_of(" \t\n\r\f\v");
  Paragraph schema;
  if (first == std::string::npos) {
    schema.text = Text("(schema definition not available)");
  } else {
    const auto last = table->sql.find_last_not_of(" \t\n\r\f\v");
    // last cannot be npos or smaller than first here, because a non-whitespace character exists.
    schema.text = Text(std::string_view(table->sql).substr(first, last - first + 1));
  }
  schema.style = fg(GRAY);
  schema.wrap = Wrap{true};
  schema.render(content.inner(2), buf);
}

}  // namespace fw::ui
