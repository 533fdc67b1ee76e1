/*
 * Draws the copy menu as a popup centred on the screen, clearing the cells beneath it first, with
 * one line for each label the current tab offers.
 */
#include "ui/table_view/draw_copy_menu.hpp"

#include "platform/widgets/block.hpp"
#include "platform/widgets/clear.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/list.hpp"
#include "ui/palette.hpp"
#include "ui/table_view/copy_actions.hpp"

namespace fw::ui {

using namespace widgets;

void draw_copy_menu(TableView& view, const Rect& screen, Buffer& buf) {
  const auto labels = copy_menu_labels(view.right_tab);
  const Rect area =
      centered_rect(screen, Constraint::length(COPY_MENU_WIDTH),
                    Constraint::length(static_cast<std::uint16_t>(labels.size() + 2)));
  Clear{}.render(area, buf);
  List menu;
  for (std::string_view label : labels)
    menu.items.emplace_back(Line(Span(std::string(label), fg(GRAY))));
  menu.highlight_style = accent_bold();
  menu.highlight_symbol = "▸";
  Block block = Block::rounded(box_style());
  block.title(Line(Span(" Copy ", accent_bold())), Alignment::Center);
  menu.block = std::move(block);
  // The menu's selected position is also the CopyKind value it stands for.
  menu.render(area, buf, view.copy_menu);
}

}  // namespace fw::ui
