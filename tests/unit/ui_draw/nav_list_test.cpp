// The navigation list builds only the entries it shows; the screen and the kept cursor
// must be what the list widget gives over the whole list.
#include <gtest/gtest.h>

#include "platform/widgets/clear.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/terminal.hpp"
#include "screen.hpp"
#include "ui/palette.hpp"
#include "ui/table_view/draw_table_view.hpp"

namespace fw::ui {
namespace {

using namespace widgets;

// The navigation pane's list area, laid out as the pane does.
Rect list_area(const TableView& v, const Rect& screen) {
  const Rect nav = Layout::horizontal({Constraint::fill(1), Constraint::fill(4)})
                       .with_margin(2)
                       .split(screen)[0];
  std::vector<Constraint> rows{Constraint::length(1)};
  if (v.search_mode) rows.push_back(Constraint::length(2));
  rows.push_back(Constraint::fill(1));
  rows.push_back(Constraint::length(2));
  return Layout::vertical(std::move(rows)).split(nav)[v.search_mode ? 2 : 1];
}

TEST(NavigationList, SameAsTheWholeListInTheWidget) {
  Catalog catalog = test::sample_catalog();
  for (int i = 0; i < 60; ++i) {
    // Some labels hold line feeds: each is still one row.
    const std::string name = i % 7 == 3    ? "two\nrows" + std::to_string(i)
                             : i % 11 == 5 ? "a\nb\nc" + std::to_string(i)
                                           : "t" + std::to_string(i);
    catalog.tables.push_back(Table{name, "public", "", static_cast<std::uint64_t>(i), {}});
  }
  const std::vector<std::optional<std::size_t>> selections = {std::nullopt, 0,  1,  5,  19, 20,
                                                              21,           40, 62, 63, 500};
  const std::vector<std::size_t> offsets = {0, 3, 20, 58, 62, 900};
  for (const std::uint16_t height :
       {std::uint16_t{7}, std::uint16_t{9}, std::uint16_t{12}, std::uint16_t{30}}) {
    for (const bool search : {false, true}) {
      for (const auto& selected : selections) {
        for (const std::size_t offset : offsets) {
          auto make = [&] {
            UiState state = test::state_for(catalog);
            TableView& v = state.table_view;
            if (search) {
              v.search_mode = true;
              v.filtered.keys = v.tables.keys;
              v.filtered.labels = v.tables.labels;
            }
            NavList& list = search ? v.filtered : v.tables;
            list.selected = selected;
            list.offset = offset;
            return state;
          };
          UiState state = make();
          TableView& v = state.table_view;
          const NavList& list = search ? v.filtered : v.tables;
          const std::vector<std::string> texts = list.labels;

          Buffer drawn(Rect{0, 0, 80, height});
          Frame frame(drawn, drawn.area());
          draw_table_view(v, frame, catalog);

          // The same screen with the list area drawn again by the widget over every entry.
          UiState other = make();
          Buffer expected(Rect{0, 0, 80, height});
          Frame expected_frame(expected, expected.area());
          draw_table_view(other.table_view, expected_frame, catalog);
          const Rect area = list_area(v, expected.area());
          Clear{}.render(area, expected);
          List whole;
          whole.items = nav_items(texts);
          whole.highlight_style = accent_bold();
          whole.highlight_symbol = "▸";
          ListState cursor{selected, offset};
          whole.render(area, expected, cursor);

          const std::string where =
              "height " + std::to_string(height) + (search ? " searching" : "") + " selected " +
              (selected ? std::to_string(*selected) : "none") + " offset " + std::to_string(offset);
          EXPECT_EQ(list.selected, cursor.selected) << where;
          EXPECT_EQ(list.offset, cursor.offset) << where;
          EXPECT_TRUE(drawn == expected) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fw::ui
