/*
 * Draws one frame: a rounded outer box one cell inside the frame, titled with the catalog's host,
 * database and counts, with key hints along the bottom, then the table view, then the help overlay
 * when it is on.
 */
#include "ui/draw_ui.hpp"

#include <fmt/format.h>

#include "platform/widgets/block.hpp"
#include "ui/help_view/draw_help.hpp"
#include "ui/palette.hpp"
#include "ui/table_view/draw_table_view.hpp"

namespace fw::ui {

using namespace widgets;

void draw_ui(UiState& state, Frame& frame, const Catalog& catalog) {
  const Rect frame_rect = frame.area().inner(1);

  // The outer box is rendered before the table view, so the view draws over whatever the box
  // leaves inside its border.
  Block outer = Block::rounded(box_style());
  outer.title(Line{Span(" fernwhistle ", accent_bold()), colored("│", DARK_GRAY),
                   colored(fmt::format(" {}:{} ", catalog.host, catalog.database), GRAY),
                   colored("│", DARK_GRAY),
                   colored(fmt::format(" {} tables · {} views ", catalog.tables.size(),
                                       catalog.views.size()),
                           DARK_GRAY)},
              Alignment::Center);
  outer.title_bottom(
      Line({Span(" Help "), key_span("[?]"), Span(" Quit "), key_span("[Ctrl+Q]")}, fg(DARK_GRAY)),
      Alignment::Center);
  outer.render(frame_rect, frame.buffer());

  draw_table_view(state.table_view, frame, catalog);
  // Last, so the overlay clears and covers what the box and table view drew in the same rect.
  if (state.show_help) draw_help(frame, frame_rect);
}

}  // namespace fw::ui
