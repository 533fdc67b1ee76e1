#pragma once
// Everything inside the outer frame: the navigation pane on the left, the right
// pane with its tabs, and the copy menu on top.
#include <span>
#include <string>
#include <vector>

#include "app/catalog.hpp"
#include "platform/widgets/list.hpp"
#include "platform/widgets/terminal.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {

// Lays itself out on the screen less two cells on every side. Keeps the shown
// list's cursor, the grid cursor and the copy menu cursor in range and in view.
void draw_table_view(TableView& view, widgets::Frame& frame, const Catalog& catalog);

// One list entry per text, in ACCENT and bold, each one line: a line feed or another
// character that may not reach the terminal shows as the cells show it everywhere
// (utf8::on_terminal), as in the Browse title.
std::vector<widgets::ListItem> nav_items(std::span<const std::string> texts);

}  // namespace fw::ui
