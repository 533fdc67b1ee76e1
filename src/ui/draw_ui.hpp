#pragma once
// One whole screen of the terminal UI: the outer box with its header and key
// hints, the table view inside it and, when asked for, the help overlay on top.
#include "app/catalog.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/terminal.hpp"
#include "ui/ui_state.hpp"

namespace fw::ui {

// Draws from the state alone; writes back only the cursors that drawing keeps in
// range and the Browse scrollbar.
void draw_ui(UiState& state, widgets::Frame& frame, const Catalog& catalog);

// A popup's place: min(width, area) by min(height, area), centred in the area.
using widgets::centered_rect;

}  // namespace fw::ui
