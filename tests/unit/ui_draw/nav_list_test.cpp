// The navigation list builds only the entries it shows; the screen and the kept cursor
// must be what the list widget gives over the whole list.
#include <gtest/gtest.h>

#include "platform/widgets/clear.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/terminal.hpp"
#include "screen.hpp"
#include "ui/palette.hpp"
#include "platform/widgets/unicode.hpp"
#include "ui/table_view/draw_table_view.hpp"
#include "ui/table_view/nav_label.hpp"

namespace fw::ui {
namespace {

using namespace fw::widgets;

// The navigation pane's list area, laid out as the pane does.
Rect list_area(const TableView& v, const Rect& screen) {
  const Rect nav = Layout::horizontal({Constraint::fill(1), Constraint::fill(4)})
                       .with_margin(2)
                       .split(screen)[0];
  std::vector<Constraint> rows{Constraint::length(1)};
  if (v.nav.search_mode) rows.push_back(Constraint::length(2));
  rows.push_back(Constraint::fill(1));
  rows.push_back(Constraint::length(2));
  return Layout::vertical(std::move(rows)).split(nav)[v.nav.search_mode ? 2 : 1];
}

TEST(NavigationList, SameAsTheWholeListInTheWidget) {
  Catalog catalog = test::sample_catalog();
  for (int i = 0; i < 60; ++i) {
    // Some labels hold line feeds: each is still one row.
    const std::string name = i % 7 == 3    ? "two\nrows" + std::to_string(i)
                             : i % 11 == 5 ? "a\nb\nc" + std::to_string(i)
                                           : "t" + std::to_string(i);
    catalog.tables.push_back(fw::Table{name, "public", "", static_cast<std::uint64_t>(i), {}});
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
              v.nav.search_mode = true;
              v.nav.filtered.keys = v.nav.tables.keys;
              v.nav.filtered.labels = v.nav.tables.labels;
            }
            NavList& list = search ? v.nav.filtered : v.nav.tables;
            list.selected = selected;
            list.offset = offset;
            return state;
          };
          UiState state = make();
          TableView& v = state.table_view;
          const NavList& list = search ? v.nav.filtered : v.nav.tables;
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
          // Each label fitted to the row, less the selection's gutter.
          std::vector<std::string> fitted;
          for (const auto& t : texts)
            fitted.push_back(fit_nav_label(t, area.width - (selected ? 1 : 0)));
          List whole;
          whole.items = nav_items(fitted);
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

// Where a label does not fit, the name gives way first and a count shows whole or
// ending in "…": cut at the edge, 2000000 would read as 20000.
TEST(NavigationLabel, TheNameGivesWayAndACountIsWholeOrEndsInAnEllipsis) {
  struct Fit {
    std::string label;
    std::size_t width;
    std::string shown;
  };
  const std::vector<Fit> fits = {
      {"big  2000000", 12, "big  2000000"},
      {"big  2000000", 11, "b…  2000000"},
      {"big  2000000", 10, "…  2000000"},
      {"big  2000000", 9, "2000000"},
      {"big  2000000", 7, "2000000"},
      {"big  2000000", 6, "20000…"},
      {"big  2000000", 2, "2…"},
      {"big  2000000", 1, "…"},
      {"big  2000000", 0, ""},
      {"customers  2000", 14, "custome…  2000"},
      {"orders  ?", 6, "or…  ?"},
      // A name with blanks in it: the count is what follows the last separator.
      {"a b  c  12", 8, "a b…  12"},
      {"sales.orders  7", 15, "sales.orders  7"},
      // Widths as the terminal counts them: a wide character that does not fit whole is
      // left out, a combining mark stays with its letter.
      {"表格名字  12", 9, "表格…  12"},
      {"表格名字  12", 8, "表…  12"},
      {"e\u0301e\u0301e\u0301  5", 5, "e\u0301…  5"},
      // A key shown without a label is only cut.
      {"public.table", 6, "public"},
  };
  for (const auto& f : fits) {
    EXPECT_EQ(fit_nav_label(f.label, f.width), f.shown) << f.label << " in " << f.width;
    EXPECT_LE(fw::widgets::display_width(fit_nav_label(f.label, f.width)), f.width) << f.label;
  }
}

// On screen, at the widths of the screens: 60 columns leave the list 11 cells,
// 80 columns 15, one of them the selection's gutter.
TEST(NavigationLabel, CountsOnScreenAreWholeOrEndInAnEllipsis) {
  Catalog catalog = test::sample_catalog();
  catalog.tables = {fw::Table{"big", "public", "", 2'000'000, {}},
                    fw::Table{"customers", "public", "", 2'000, {}}, fw::Table{"t", "public", "", 5, {}}};
  struct Screen {
    std::uint16_t width;
    std::vector<std::string> rows;
  };
  const std::vector<Screen> screens = {
      {60, {"▸…  2000000", " cus…  2000", " t  5"}},
      {80, {"▸big  2000000", " custome…  2000", " t  5"}},
  };
  for (const auto& sc : screens) {
    UiState state = test::state_for(catalog);
    state.table_view.nav.tables.selected = 0;
    const Buffer buf = test::render(state, catalog, sc.width, 20);
    const Rect area = list_area(state.table_view, buf.area());
    for (std::size_t i = 0; i < sc.rows.size(); ++i) {
      const std::string shown =
          test::cells(buf, {area.x, static_cast<std::uint16_t>(area.y + i)}, area.width);
      EXPECT_EQ(shown.substr(0, sc.rows[i].size()), sc.rows[i]) << "at " << sc.width;
      EXPECT_EQ(shown.find_first_not_of(' ', sc.rows[i].size()), std::string::npos)
          << "at " << sc.width << ": " << shown;
    }
  }
}

}  // namespace
}  // namespace fw::ui
