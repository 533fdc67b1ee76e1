#pragma once
// The Query tab: the SQL editor, its completion popup and the outcome of the last run.
#include "platform/widgets/buffer.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {

// Visible text rows of the editor box (12 rows less its two border lines).
inline constexpr std::uint16_t EDITOR_HEIGHT = 12;
// Suggestions the popup shows at most.
inline constexpr std::size_t POPUP_ROWS = 6;

void draw_query_tab(const TableView& view, const widgets::Rect& content, widgets::Buffer& buf);

// Where the popup goes for these suggestions over this editor box (before it is
// cut at the screen's edge).
widgets::Rect popup_rect(const widgets::Rect& editor, const std::vector<std::string>& suggestions);

}  // namespace fw::ui
