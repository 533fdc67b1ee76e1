#pragma once
// The right pane's tab bar and hint row, and its Browse and Schema tabs.
#include "app/catalog.hpp"
#include "platform/widgets/buffer.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {

void draw_right_tab_bar(const TableView& view, const widgets::Rect& area, widgets::Buffer& buf);
void draw_right_hint_row(const widgets::Rect& area, widgets::Buffer& buf);

// The selected table's page as a grid with cursor, scrollbar and preview. Keeps
// the grid cursor in range and in view and refreshes `scrollbar`.
void draw_browse_tab(TableView& view, const Catalog& catalog, const widgets::Rect& content,
                     widgets::Buffer& buf);
void draw_schema_tab(const TableView& view, const Catalog& catalog, const widgets::Rect& content,
                     widgets::Buffer& buf);

}  // namespace fw::ui
