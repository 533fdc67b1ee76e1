#pragma once
// Pieces that several panes of the table view draw the same way: tab bars,
// hint rows and the table the active list points at.
#include <string>
#include <utility>
#include <vector>

#include "app/catalog.hpp"
#include "platform/widgets/buffer.hpp"
#include "platform/widgets/geometry.hpp"
#include "platform/widgets/text.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {

// (title, key) pairs such as (" Browse ", "[L]").
using TabTitles = std::vector<std::pair<std::string, std::string>>;

// A tab bar: " title[key] • title[key] ", the selected title underlined in ACCENT;
// with `left_border` the row starts with a plain "│".
void draw_tab_bar(const TabTitles& titles, std::size_t selected, bool left_border,
                  const widgets::Rect& area, widgets::Buffer& buf);

// A gray one-line hint under a plain top border line.
void draw_hint_row(std::vector<widgets::Span> spans, const widgets::Rect& area,
                   widgets::Buffer& buf);

// The list that the navigation pane shows: filtered, views or tables.
NavList& shown_list(TableView& view);
// The catalog table whose key is selected in the shown list (views on the Views tab).
const Table* selected_catalog_table(const TableView& view, const Catalog& catalog);

// The catalog table whose rows the view holds (`shown_table`), which is not the
// highlighted one while a search is typed.
const Table* shown_catalog_table(const TableView& view, const Catalog& catalog);

// The name a table is titled by: bare in schema "public", else "schema.name".
std::string display_name(const Table& table);

}  // namespace fw::ui
