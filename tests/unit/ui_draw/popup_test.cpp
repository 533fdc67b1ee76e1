// The copy menu and the help overlay over the screen.
#include <gtest/gtest.h>

#include "screen.hpp"
#include "ui/palette.hpp"

namespace fw::ui::test {
namespace {

using fw::widgets::Modifier;

// The menu is 36 wide on the 120-column screen, so its left corner is at (120 − 36) / 2 = 42 and
// its right corner at 42 + 35 = 77. Its height is the entries plus two borders: 7 for the five
// Browse entries and 8 for the six Schema entries. Either way the top row is (36 − height) / 2 =
// 14.
TEST(CopyMenu, FiveEntriesOnBrowseSixOnSchema) {
  const Catalog catalog = sample_catalog();
  struct Case {
    RightTab tab;
    std::uint16_t height;
    bool create_entry;
  };
  for (const Case c : {Case{RightTab::Browse, 7, false}, Case{RightTab::Schema, 8, true}}) {
    UiState state = state_for(catalog);
    state.table_view.right_tab = c.tab;
    state.table_view.copy_menu_open = true;
    state.table_view.copy_menu.selected = 0;
    const auto buf = render(state, catalog, 120, 36);
    const auto top = find(buf, " Copy ");
    ASSERT_TRUE(top);
    EXPECT_EQ(buf.at(top->x + 1, top->y).fg, ACCENT);
    // Centred on the whole screen, 36 wide.
    const auto corner = find(buf, "╭─");
    std::optional<Pos> menu_corner;
    // The rightmost "╭" on the menu's top row is taken as the menu's corner.
    for (std::uint16_t x = 0; x < 120; ++x) {
      if (buf.at(x, top->y).symbol == "╭") menu_corner = Pos{x, top->y};
    }
    ASSERT_TRUE(corner && menu_corner);
    EXPECT_EQ(menu_corner->x, 42);
    EXPECT_EQ(buf.at(77, top->y).symbol, "╮");
    EXPECT_EQ(top->y, (36 - c.height) / 2);
    EXPECT_EQ(buf.at(42, top->y + c.height - 1).symbol, "╰");
    // Offset +2 is the first letter after "▸", drawn ACCENT and bold for the selected entry, while
    // unselected entries are GRAY.
    const auto value = find(buf, "│▸Value (current cell)");
    ASSERT_TRUE(value);
    EXPECT_EQ(buf.at(value->x + 2, value->y).fg, ACCENT);
    EXPECT_TRUE(buf.at(value->x + 2, value->y).modifier.contains(Modifier::BOLD));
    const auto row2 = find(buf, "│ Row (tab-separated)");
    ASSERT_TRUE(row2);
    EXPECT_EQ(buf.at(row2->x + 2, row2->y).fg, GRAY);
    EXPECT_TRUE(find(buf, " All results with headers"));
    EXPECT_EQ(find(buf, "CREATE statement (SQL)").has_value(), c.create_entry);
  }
}

// A cursor of 9 on the five Browse entries is clamped to 4, the last entry, and stored back into
// the state.
TEST(CopyMenu, CursorClampedAndLowScreen) {
  const Catalog catalog = sample_catalog();
  UiState state = state_for(catalog);
  state.table_view.copy_menu_open = true;
  state.table_view.copy_menu.selected = 9;
  auto buf = render(state, catalog, 120, 36);
  EXPECT_EQ(state.table_view.copy_menu.selected, 4u);
  EXPECT_TRUE(find(buf, "▸All results with headers"));

  // Lower than the menu: it shrinks to the screen.
  state.table_view.copy_menu.selected = 0;
  // On a 60×5 screen the menu starts at x (60 − 36) / 2 = 12 and spans rows 0 to 4, the full
  // height, with the first entry still drawn.
  buf = render(state, catalog, 60, 5);
  EXPECT_EQ(buf.at(12, 0).symbol, "╭");
  EXPECT_EQ(buf.at(12, 4).symbol, "╰");
  EXPECT_TRUE(find(buf, "▸Value (current cell)"));
}

// Help is drawn over the whole screen, hiding the copy menu, the frame title and the tab hints.
// Its frame sits at (1,1) in BLUE with " HELP " on row 1.
TEST(HelpOverlay, CoversEverythingAndTheCopyMenu) {
  const Catalog catalog = sample_catalog();
  UiState state = state_for(catalog);
  state.table_view.copy_menu_open = true;
  state.show_help = true;
  const auto buf = render(state, catalog, 120, 36);

  EXPECT_FALSE(find(buf, "Copy"));
  EXPECT_FALSE(find(buf, "fernwhistle"));
  EXPECT_FALSE(find(buf, "[q]"));
  const auto help = find(buf, " HELP ");
  ASSERT_TRUE(help);
  EXPECT_EQ(help->y, 1);
  EXPECT_EQ(buf.at(help->x + 1, 1).fg, ACCENT);
  EXPECT_EQ(buf.at(1, 1).symbol, "╭");
  EXPECT_EQ(buf.at(1, 1).fg, BLUE);

  // Sections: 60 wide content centred in the frame, 2 cells in, stacked from the top.
  struct Section {
    const char* title;
    const char* first;
    const char* key;
    std::uint16_t y;
  };
  for (const Section s :
       {Section{" Navigation List (Left side) ", "Show Tables - Views", "q - e", 3},
        Section{" Table View ", "View Schema - Browse - Query", "H / L / ;", 8},
        Section{" General ", "Quit Application", "Ctrl+Q", 22}}) {
    const auto t = find(buf, s.title);
    ASSERT_TRUE(t) << s.title;
    EXPECT_EQ(t->y, s.y) << s.title;
    EXPECT_EQ(buf.at(t->x - 1, t->y).symbol, "╭");
    // Each section box is 60 wide inside the 118 inner columns, so it is centred at 1 + (118 − 60)
    // / 2 = 30 and then placed 2 cells further in, at 32. Its key column starts 42 cells past the
    // section's left border.
    EXPECT_EQ(t->x - 1, 1 + 29 + 2) << "60 of 118 columns, centred, 2 in";
    EXPECT_EQ(buf.at(t->x + 1, t->y).fg, ACCENT);
    const auto d = find(buf, std::string("│") + s.first);
    ASSERT_TRUE(d) << s.first;
    EXPECT_EQ(d->y, s.y + 1);
    EXPECT_EQ(buf.at(d->x + 1, d->y).fg, GRAY);
    EXPECT_EQ(cells(buf, {static_cast<std::uint16_t>(d->x + 42), d->y}, std::strlen(s.key)), s.key)
        << s.first;
    EXPECT_EQ(buf.at(d->x, d->y).fg, BLUE);
  }
  EXPECT_TRUE(find(buf, "Accept Autocomplete"));
  EXPECT_TRUE(find(buf, "Tab / Enter"));
  EXPECT_TRUE(find(buf, "Help Menu Open/Close"));
}

// At 29 rows the last section still fits. At 20 rows the lower rows are cut while the first
// section remains.
TEST(HelpOverlay, LowScreenCutsRows) {
  const Catalog catalog = sample_catalog();
  UiState state = state_for(catalog);
  state.show_help = true;
  auto buf = render(state, catalog, 62, 29);
  EXPECT_TRUE(find(buf, "Help Menu Open/Close"));
  EXPECT_TRUE(find(buf, "Run SQL Query (in Query tab)"));
  buf = render(state, catalog, 62, 20);
  EXPECT_FALSE(find(buf, "Help Menu Open/Close"));
  EXPECT_TRUE(find(buf, "Show Tables - Views"));
}

}  // namespace
}  // namespace fw::ui::test
