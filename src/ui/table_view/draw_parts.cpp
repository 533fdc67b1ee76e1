/*
 * Shared pieces of the table view: a tab bar, a hint row, and lookups from the navigation state to
 * catalog tables. selected_catalog_table finds the table behind the highlighted entry of the list
 * being shown by matching its key as schema, dot and name. shown_catalog_table finds the table
 * whose rows were last loaded. display_name leaves out the public schema.
 */
#include "ui/table_view/draw_parts.hpp"

#include "platform/widgets/block.hpp"
#include "platform/widgets/paragraph.hpp"
#include "platform/widgets/tabs.hpp"
#include "ui/palette.hpp"
#include "ui/table_view/loads.hpp"

namespace fw::ui {

using namespace widgets;

void draw_tab_bar(const TabTitles& titles, std::size_t selected, bool left_border, const Rect& area,
                  Buffer& buf) {
  Tabs tabs;
  for (const auto& [title, key] : titles) {
    // Each title shows its name in accent bold, followed by its key in key style.
    tabs.titles.push_back(Line{Span(title, accent_bold()), key_span(key)});
  }
  tabs.selected = selected;
  tabs.divider = Span("•");
  tabs.highlight_style = Style{}.underlined().underline_color(ACCENT);
  if (left_border) tabs.block = Block{Borders::LEFT, BorderType::Plain};
  tabs.render(area, buf);
}

void draw_hint_row(std::vector<Span> spans, const Rect& area, Buffer& buf) {
  Paragraph hints;
  hints.text = Text(Line(std::move(spans), fg(GRAY)));
  hints.block = Block{Borders::TOP, BorderType::Plain};
  hints.render(area, buf);
}

NavList& shown_list(TableView& view) {
  // While a search is active the filtered list is shown, whichever tab is selected.
  if (view.nav.search_mode) return view.nav.filtered;
  return view.nav.views_tab ? view.nav.views : view.nav.tables;
}

const fw::Table* selected_catalog_table(const TableView& view, const Catalog& catalog) {
  // Picks the list the same way shown_list does, for a const view.
  const NavList& list = view.nav.search_mode
                            ? view.nav.filtered
                            : (view.nav.views_tab ? view.nav.views : view.nav.tables);
  if (!list.selected || *list.selected >= list.keys.size()) return nullptr;
  const std::string& key = list.keys[*list.selected];
  // The catalog list follows the tab even during a search, so filtered keys are looked up among
  // that tab's tables or views. Example: the key "sales.orders" matches schema "sales" and name
  // "orders", whose lengths add up to 5 + 1 + 6 = 12.
  for (const fw::Table& t : view.nav.views_tab ? catalog.views : catalog.tables) {
    // Compare "schema.name" without building it for every table.
    if (key.size() == t.schema.size() + 1 + t.name.size() &&
        key.compare(0, t.schema.size(), t.schema) == 0 && key[t.schema.size()] == '.' &&
        key.compare(t.schema.size() + 1, std::string::npos, t.name) == 0) {
      return &t;
    }
  }
  return nullptr;
}

const fw::Table* shown_catalog_table(const TableView& view, const Catalog& catalog) {
  if (!view.browse.shown_table) return nullptr;
  // Loaded from the list of the tab it was loaded on; the tab does not change without a load.
  const auto& source = view.nav.views_tab ? catalog.views : catalog.tables;
  return find_table_by_key(source, *view.browse.shown_table);
}

std::string display_name(const fw::Table& table) {
  // Example: a table "users" in schema public shows as "users", and "log" in schema "audit" shows
  // as "audit.log".
  return table.schema == "public" ? table.name : table.schema + "." + table.name;
}

}  // namespace fw::ui
