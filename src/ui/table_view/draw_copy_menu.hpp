#pragma once
// The copy menu popup in the middle of the screen.
#include "platform/widgets/buffer.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {

// Menu width in cells.
inline constexpr std::uint16_t COPY_MENU_WIDTH = 36;

// Keeps the menu cursor in range and in view.
void draw_copy_menu(TableView& view, const widgets::Rect& screen, widgets::Buffer& buf);

}  // namespace fw::ui
