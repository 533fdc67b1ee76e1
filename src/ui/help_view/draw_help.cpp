/*
 * Draws the help overlay: it clears the area, draws a box titled HELP over it, then splits a 60 by
 * 60 region centred in it into three stacked sections. Each section is a boxed two-column table
 * that help_section builds from one constant row list.
 */
#include "ui/help_view/draw_help.hpp"

#include "platform/widgets/block.hpp"
#include "platform/widgets/clear.hpp"
#include "platform/widgets/layout.hpp"
#include "ui/draw_ui.hpp"
#include "ui/palette.hpp"

namespace fw::ui {

using namespace widgets;

widgets::Table help_section(std::span<const HelpRow> rows, std::string_view title) {
  widgets::Table table;
  for (const HelpRow& r : rows) {
    table.rows.emplace_back(
        std::vector<TableCell>{TableCell(Span(r.description)), TableCell(Span(r.key))}, fg(GRAY));
  }
  // Fixed widths: 40 cells for the description and 14 for the key, with one cell between the
  // columns.
  table.widths = {Constraint::length(40), Constraint::length(14)};
  table.column_spacing = 1;
  table.style = fg(GRAY);
  Block block = Block::rounded(box_style());
  block.title(Line(Span(std::string(title), accent_bold())), Alignment::Left);
  table.block = std::move(block);
  return table;
}

void draw_help(Frame& frame, const Rect& area) {
  Buffer& buf = frame.buffer();
  Clear{}.render(area, buf);
  Block outer = Block::rounded(box_style());
  outer.title(Line(Span(" HELP ", accent_bold())), Alignment::Center);
  outer.render(area, buf);

  // centered_rect clamps each side to the area, so on a small terminal the region shrinks and the
  // sections may be cut off.
  const Rect content = centered_rect(area, Constraint::length(60), Constraint::length(60));
  // Each height is the section's rows plus a border line above and below: 3, 12 and 2 rows give 5,
  // 14 and 4.
  const auto [navigation, table_view, general] =
      Layout::vertical({Constraint::length(5), Constraint::length(14), Constraint::length(4)})
          .with_margin(2)
          .split_n<3>(content);
  help_section(HELP_NAVIGATION_ROWS, " Navigation List (Left side) ").render(navigation, buf);
  help_section(HELP_TABLE_VIEW_ROWS, " Table View ").render(table_view, buf);
  help_section(HELP_GENERAL_ROWS, " General ").render(general, buf);
}

}  // namespace fw::ui
