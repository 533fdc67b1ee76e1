/*
 * Draws the whole table view each frame. The screen, less a margin of 2, is split 1 to 4 into the
 * navigation pane and the right pane; the right pane stacks a tab bar, the active tab's content
 * and a hint row. Drawing the navigation pane writes the shown list's cursor and scroll offset
 * back into the view, so the view is taken mutable. The copy menu is drawn last so that it covers
 * everything under it.
 */
#include "ui/table_view/draw_table_view.hpp"

#include <algorithm>

#include "platform/widgets/block.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/paragraph.hpp"
#include "ui/palette.hpp"
#include "ui/table_view/draw_browse.hpp"
#include "ui/table_view/draw_copy_menu.hpp"
#include "ui/table_view/draw_parts.hpp"
#include "ui/table_view/draw_query.hpp"
#include "ui/table_view/nav_label.hpp"

namespace fw::ui {

using namespace widgets;

std::vector<ListItem> nav_items(std::span<const std::string> texts) {
  std::vector<ListItem> items;
  items.reserve(texts.size());
  // One line each, whatever the name holds: a line feed in it shows as the cell rule
  // replaces it (U+FFFD), as in the Browse title.
  for (const auto& t : texts) items.emplace_back(Text(Span(t, accent_bold())));
  return items;
}

namespace {

// The filter row: a gray placeholder while the filter is empty, else the filter text followed by a
// block that stands for the input cursor. Its bottom border is why the layout gives it two rows.
void draw_search_row(const TableView& view, const Rect& area, Buffer& buf) {
  Line line;
  line.spans.push_back(key_span("/ "));
  if (view.nav.filter.empty()) {
    line.spans.push_back(colored("type to filter...", DARK_GRAY));
  } else {
    line.spans.push_back(colored(view.nav.filter, GRAY));
    line.spans.push_back(key_span("█"));
  }
  Paragraph row;
  row.text = Text(std::move(line));
  row.block = Block{Borders::BOTTOM, BorderType::Plain};
  row.render(area, buf);
}

void draw_nav_list(TableView& view, const Rect& raw_area, Buffer& buf) {
  NavList& source = shown_list(view);
  // Keys stand in when the list has no labels; labels, when present, are indexed like keys.
  const std::vector<std::string>& texts = source.labels.empty() ? source.keys : source.labels;
  // The cursor is kept in view over the whole list, as the list widget would; then only
  // the entries from the offset that fit the area are built and drawn.
  const Rect area = raw_area.intersection(buf.area());
  ListState cursor{source.selected, source.offset};
  keep_in_view(
      cursor, texts.size(), [](std::size_t) { return std::size_t{1}; }, area.height);
  // The cursor is written back so that scrolling persists across frames.
  source.selected = cursor.selected;
  source.offset = cursor.offset;

  // One row an entry, each label fitted to what the gutter leaves of the row.
  const std::size_t first = std::min(cursor.offset, texts.size());
  const std::size_t end = std::min(texts.size(), first + area.height);
  // One cell is left for the "▸" mark only while a row is selected: an area 20 cells wide with a
  // selection leaves 19 for each label.
  const std::size_t gutter = cursor.selected ? 1 : 0;
  const std::size_t width = area.width > gutter ? area.width - gutter : 0;
  std::vector<std::string> fitted;
  fitted.reserve(end - first);
  for (std::size_t i = first; i < end; ++i)
    fitted.push_back(source.labels.empty() ? texts[i] : fit_nav_label(texts[i], width));
  List list;
  list.items = nav_items(fitted);
  list.highlight_style = accent_bold();
  list.highlight_symbol = "▸";
  // `fitted` holds only the visible slice, so the selection is rebased to it with offset 0:
  // selected 12 at offset 10 becomes row 2.
  ListState shown{cursor.selected ? std::optional(*cursor.selected - cursor.offset) : std::nullopt,
                  0};
  list.render(area, buf, shown);
}

void draw_navigation(TableView& view, const Rect& pane, Buffer& buf) {
  // Tab bar, the optional search row, the list, then the hint row. `i` walks `parts` in this
  // order, so the search row must be pushed and consumed under the same condition.
  std::vector<Constraint> rows{Constraint::length(1)};
  if (view.nav.search_mode) rows.push_back(Constraint::length(2));
  rows.push_back(Constraint::fill(1));
  rows.push_back(Constraint::length(2));
  const auto parts = Layout::vertical(std::move(rows)).split(pane);
  std::size_t i = 0;

  static const TabTitles titles = {{" Tables ", "[q]"}, {" Views ", "[e]"}};
  draw_tab_bar(titles, view.nav.views_tab ? 1 : 0, false, parts[i++], buf);
  if (view.nav.search_mode) draw_search_row(view, parts[i++], buf);
  draw_nav_list(view, parts[i++], buf);
  if (view.nav.search_mode) {
    // The hint row is the last part, so `i` is not advanced.
    draw_hint_row({Span(" Clear "), key_span("[Esc]"), Span(" Navigate "), key_span("↑↓")},
                  parts[i], buf);
  } else {
    draw_hint_row({Span(" Search "), key_span("[/]")}, parts[i], buf);
  }
}

}  // namespace

void draw_table_view(TableView& view, Frame& frame, const Catalog& catalog) {
  Buffer& buf = frame.buffer();
  const auto [nav, right] = Layout::horizontal({Constraint::fill(1), Constraint::fill(4)})
                                .with_margin(2)
                                .split_n<2>(frame.area());
  const auto [tab_row, content, hint_row] =
      Layout::vertical({Constraint::length(1), Constraint::fill(1), Constraint::length(2)})
          .split_n<3>(right);

  // The navigation pane goes first: it settles the shown list's cursor and offset.
  draw_navigation(view, nav, buf);
  draw_right_tab_bar(view, tab_row, buf);
  switch (view.right_tab) {
    case RightTab::Browse: draw_browse_tab(view, catalog, content, buf); break;
    case RightTab::Schema: draw_schema_tab(view, catalog, content, buf); break;
    case RightTab::Query: draw_query_tab(view, content, buf); break;
  }
  draw_right_hint_row(hint_row, buf);
  // Drawn over the whole frame area, on top of both panes.
  if (view.copy_menu_open) draw_copy_menu(view, frame.area(), buf);
}

}  // namespace fw::ui
