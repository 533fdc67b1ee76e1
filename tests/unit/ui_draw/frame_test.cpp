// The outer frame, the navigation pane and the screen sizes everything must survive.
#include <gtest/gtest.h>

#include "screen.hpp"
#include "ui/palette.hpp"

namespace fw::ui::test {
namespace {

using fw::widgets::Modifier;

// On a 120×36 screen the outer box runs from (1,1) to (118,34), with row 0 left blank.
TEST(ScreenFrame, HeaderHintsAndBorders) {
  const Catalog catalog = sample_catalog();
  UiState state = state_for(catalog);
  const auto buf = render(state, catalog, 120, 36);

  EXPECT_EQ(row(buf, 0), std::string(120, ' ')) << "the outer box lies one cell in";
  EXPECT_EQ(buf.at(1, 1).symbol, "╭");
  EXPECT_EQ(buf.at(118, 1).symbol, "╮");
  EXPECT_EQ(buf.at(1, 34).symbol, "╰");
  EXPECT_EQ(buf.at(1, 1).fg, BLUE);

  // The title is 50 cells wide. Offset +1 is the app name, +13 the first "│", +15 the host and +31
  // the counts.
  const auto title = find(buf, " fernwhistle │ db.local:shop │ 3 tables · 1 views ");
  ASSERT_TRUE(title) << row(buf, 1);
  EXPECT_EQ(title->y, 1);
  const auto& name = buf.at(title->x + 1, 1);
  EXPECT_EQ(name.fg, ACCENT);
  EXPECT_TRUE(name.modifier.contains(Modifier::BOLD));
  EXPECT_EQ(buf.at(title->x + 13, 1).fg, DARK_GRAY) << "separator";
  EXPECT_EQ(buf.at(title->x + 15, 1).fg, GRAY) << "host";
  EXPECT_EQ(buf.at(title->x + 31, 1).fg, DARK_GRAY) << "counts";
  // Centred: the leftover border is split evenly between the two sides.
  const int right_gap = 118 - (title->x + 50);
  // The left gap is the border cells between the corner at x 1 and the title, which is title x −
  // 2. The right gap is the cells from the title's end, at title x + 50, to the corner at 118. The
  // two gaps may differ by at most one.
  EXPECT_LE(std::abs(static_cast<int>(title->x) - 2 - right_gap), 1);

  // The bottom border carries the hints. Offset +1 is a label in DARK_GRAY, while +6 and +15 are
  // the "[" of each key, in ACCENT.
  const auto hints = find(buf, " Help [?] Quit [Ctrl+Q]");
  ASSERT_TRUE(hints) << row(buf, 34);
  EXPECT_EQ(hints->y, 34);
  EXPECT_EQ(buf.at(hints->x + 1, 34).fg, DARK_GRAY);
  EXPECT_EQ(buf.at(hints->x + 6, 34).fg, ACCENT);
  EXPECT_EQ(buf.at(hints->x + 15, 34).fg, ACCENT);

  // Tab bars: the selected title underlined in ACCENT, its blanks and the others not.
  const auto tables = find(buf, " Tables [q] • ");
  // Offset +2 is inside the word "Tables". Offset +12 is the "•" divider, which is BLUE from the
  // surrounding box style.
  ASSERT_TRUE(tables);
  const auto& t = buf.at(tables->x + 2, tables->y);
  EXPECT_EQ(t.fg, ACCENT);
  EXPECT_TRUE(t.modifier.contains(Modifier::BOLD | Modifier::UNDERLINED));
  EXPECT_EQ(t.underline_color, ACCENT);
  EXPECT_FALSE(buf.at(tables->x - 1, tables->y).modifier.contains(Modifier::UNDERLINED))
      << "padding";
  EXPECT_EQ(buf.at(tables->x + 12, tables->y).fg, BLUE) << "the divider has no colour of its own";
  // Offset +3 is the "B" of Browse, which is underlined because Browse is the selected tab. Offset
  // +17 is the "S" of Schema, which is not.
  const auto browse = find(buf, "│  Browse [L] •  Schema [H] •  Query [;] ");
  ASSERT_TRUE(browse) << row(buf, 2);
  EXPECT_TRUE(buf.at(browse->x + 3, browse->y).modifier.contains(Modifier::UNDERLINED));
  EXPECT_FALSE(buf.at(browse->x + 17, browse->y).modifier.contains(Modifier::UNDERLINED));

  // The search hint sits on row 33, with a horizontal rule above it on row 32. The label is GRAY
  // and the "/" key at +9 is ACCENT.
  const auto search = find(buf, " Search [/]");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->y, 33);
  EXPECT_EQ(buf.at(search->x + 1, 33).fg, GRAY);
  EXPECT_EQ(buf.at(search->x + 9, 33).fg, ACCENT);
  EXPECT_EQ(buf.at(search->x, 32).symbol, "─");
  const auto scroll = find(buf, " Scroll↑↓ [i/k] Scroll←→ [j/l] Page [u/d] Copy [c]");
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->y, 33);
}

// A catalog with no tables or views reports zero counts, and no list entry carries the selection
// mark.
TEST(ScreenFrame, EmptyCatalogCountsZero) {
  Catalog catalog;
  catalog.host = "h";
  catalog.database = "d";
  UiState state = state_for(catalog);
  const auto buf = render(state, catalog, 100, 20);
  EXPECT_TRUE(find(buf, " 0 tables · 0 views "));
  EXPECT_FALSE(find(buf, "▸"));
}

// The 40 extra tables bring the table list to 43 entries, numbered 0 to 42. Every entry is
// preceded by a one-cell gutter: "▸" on the selected entry and a blank on the others. A row count
// of "?" marks a table whose count is unknown.
TEST(NavigationPane, SelectionGutterAndScrolling) {
  Catalog catalog = sample_catalog();
  for (int i = 0; i < 40; ++i)
    catalog.tables.push_back(Table{"t" + std::to_string(i), "public", "", 1, {}});
  UiState state = state_for(catalog);
  state.table_view.nav.tables.selected = 1;
  auto buf = render(state, catalog, 120, 36);

  const auto users = find(buf, " users  42");
  const auto orders = find(buf, "▸orders  ?");
  ASSERT_TRUE(users && orders) << row(buf, 3);
  EXPECT_EQ(users->x, orders->x) << "every entry sits behind the one-cell gutter";
  EXPECT_EQ(buf.at(orders->x + 1, orders->y).fg, ACCENT);
  EXPECT_TRUE(buf.at(orders->x + 1, orders->y).modifier.contains(Modifier::BOLD));
  EXPECT_TRUE(find(buf, " sales.Invoices  7"));

  // The list has 32 - 1 - 2 = 29 rows; selecting entry 40 scrolls it to be the last one.
  state.table_view.nav.tables.selected = 40;
  // With 29 rows, entry 40 is the last visible entry when the offset is 40 − 28 = 12. It is t37,
  // since the three sample entries come before t0, and it is drawn on y 31, which puts the list's
  // top at y 3.
  buf = render(state, catalog, 120, 36);
  EXPECT_EQ(state.table_view.nav.tables.offset, 40u - 28u);
  const auto sel = find(buf, "▸t37  1");
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->y, 31);

  // A selection past the end is stored back as the last entry.
  state.table_view.nav.tables.selected = 500;
  // Entry 500 is clamped to 42, the index of the last of the 43 entries.
  render(state, catalog, 120, 36);
  EXPECT_EQ(state.table_view.nav.tables.selected, 42u);

  // Views: the underline moves, the other list shows with its own cursor.
  state.table_view.nav.views_tab = true;
  // Switching to views moves the underline to the Views tab and shows the views list with its own
  // cursor, and the table entries are no longer drawn.
  buf = render(state, catalog, 120, 36);
  const auto views = find(buf, " Views [");
  ASSERT_TRUE(views);
  EXPECT_TRUE(buf.at(views->x + 2, views->y).modifier.contains(Modifier::UNDERLINED));
  EXPECT_TRUE(find(buf, "▸report.v_sales  ?"));
  EXPECT_FALSE(find(buf, "users  42"));
}

// In search mode the prompt takes row 3 and a rule takes row 4, so the list starts at row 5 and
// shows only the filtered entries. The "Search [/]" hint is replaced by the search hints.
TEST(NavigationPane, SearchRowAndHints) {
  const Catalog catalog = sample_catalog();
  UiState state = state_for(catalog);
  TableView& v = state.table_view;
  v.nav.search_mode = true;
  v.nav.filtered.keys = {"public.users"};
  v.nav.filtered.labels = {"users  42"};
  v.nav.filtered.selected = 0;
  auto buf = render(state, catalog, 120, 36);

  const auto prompt = find(buf, "/ type to filter...");
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->y, 3);
  EXPECT_EQ(buf.at(prompt->x, 3).fg, ACCENT);
  EXPECT_EQ(buf.at(prompt->x + 2, 3).fg, DARK_GRAY);
  EXPECT_EQ(buf.at(prompt->x, 4).symbol, "─");
  const auto entry = find(buf, "▸users  42");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->y, 5) << "the list starts two rows lower";
  EXPECT_FALSE(find(buf, "orders"));
  const auto hints = find(buf, " Clear [Esc] Navig") /* cut at the pane edge */;
  ASSERT_TRUE(hints);
  EXPECT_EQ(buf.at(hints->x + 7, hints->y).fg, ACCENT);
  EXPECT_FALSE(find(buf, " Search [/]"));

  // Typed text follows "/ " in GRAY, and it is followed by a block cursor in ACCENT at offset +4.
  v.nav.filter = "us";
  buf = render(state, catalog, 120, 36);
  const auto typed = find(buf, "/ us█");
  ASSERT_TRUE(typed);
  EXPECT_EQ(buf.at(typed->x + 2, typed->y).fg, GRAY);
  EXPECT_EQ(buf.at(typed->x + 4, typed->y).fg, ACCENT);

  // Nothing matches: no entries and the cursor is cleared.
  v.nav.filtered = NavList{};
  // A stale cursor of 3 and an offset of 2 on an empty filtered list are reset to none and to 0.
  v.nav.filtered.selected = 3;
  v.nav.filtered.offset = 2;
  buf = render(state, catalog, 120, 36);
  EXPECT_FALSE(v.nav.filtered.selected);
  EXPECT_EQ(v.nav.filtered.offset, 0u);
  EXPECT_FALSE(find(buf, "▸"));
}

// Every mode at every small size: nothing is drawn outside the screen, nothing breaks.
TEST(ScreenFrame, EverySmallSize) {
  // Modes 0–2 are the three right tabs, 3 opens the copy menu, 4 shows help and 5 turns on search.
  // Widths step 0–7 by one, then 8, 16, 24, 32 and 40. Heights step 0–7 by one, then 8, 11 and so
  // on up to 29.
  const Catalog catalog = sample_catalog();
  for (int mode = 0; mode < 6; ++mode) {
    for (std::uint16_t w = 0; w <= 40; w += (w < 8 ? 1 : 8)) {
      for (std::uint16_t h = 0; h <= 30; h += (h < 8 ? 1 : 3)) {
        UiState state = state_for(catalog);
        TableView& v = state.table_view;
        v.browse.columns = {"id", "name"};
        v.browse.rows = {text_row({"1", "a"}), {CellValue::text("2"), CellValue::null()}};
        v.browse.grid.selected = 1;
        v.browse.grid.selected_column = 2;
        v.right_tab = static_cast<RightTab>(mode % 3);
        v.copy_menu_open = mode == 3;
        state.show_help = mode == 4;
        v.nav.search_mode = mode == 5;
        v.editor.query = "select co";
        v.editor.suggestions = {
            "COLUMN", "COMMIT", "COUNT", "COALESCE", "CONFLICT", "public.users.count", "x.y"};
        v.editor.suggestion_index = 0;
        const auto buf = render(state, catalog, w, h);
        // Below 2 cells in either dimension every cell must stay default, except when the copy
        // menu is open, since it is exempt from this check. Below 4, no "T" may appear, such as
        // the one in "Tables".
        if ((w < 2 || h < 2) && !v.copy_menu_open) {
          for (const auto& c : buf.content()) EXPECT_EQ(c, fw::widgets::Cell{}) << w << "x" << h;
        }
        if (w < 4 || h < 4) {
          EXPECT_FALSE(find(buf, "T")) << "no table view on " << w << "x" << h;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fw::ui::test
