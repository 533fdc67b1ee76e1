#pragma once
// The Query tab: the SQL editor, its completion popup and the outcome of the last run.
#include "platform/widgets/buffer.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {

// Rows of the editor box (its border lines included), where the screen has room.
inline constexpr std::uint16_t EDITOR_HEIGHT = 12;
// On a low screen the editor gives way down to three text rows...
inline constexpr std::uint16_t EDITOR_MIN_HEIGHT = 5;
// ...so that the results keep their box, padding and header and three rows.
inline constexpr std::uint16_t RESULTS_MIN_HEIGHT = 8;
// Suggestions the popup shows at most.
inline constexpr std::size_t POPUP_ROWS = 6;

void draw_query_tab(const TableView& view, const widgets::Rect& content, widgets::Buffer& buf);

// Where the popup goes for these suggestions over this editor box (before it is
// cut at the screen's edge).
widgets::Rect popup_rect(const widgets::Rect& editor, const std::vector<std::string>& suggestions);

}  // namespace fw::ui
