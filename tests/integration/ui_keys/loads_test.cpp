// Loads driven by keys on the real server.
#include "ui/table_view/loads.hpp"

#include "ui_fixture.hpp"

namespace fw::ui::test {
namespace {

using fw::term::Key;

TEST_F(UiKeysTest, PagesByTheCachedCount) {
  show("public.paged");
  auto& v = state.table_view;
  EXPECT_EQ(v.browse.rows.size(), 500u);
  EXPECT_EQ(v.browse.columns, std::vector<std::string>{"n"});
  EXPECT_EQ(first_cell(), "1");
  EXPECT_EQ(shown_row_count(v, app), 1200u);

  struct Step {
    char32_t key;
    std::size_t page, rows;
    const char* first;
  };
  const std::vector<Step> steps = {
      {'u', 0, 500, "1"},     // page 0: nothing to go back to
      {'d', 1, 500, "501"},   //
      {'d', 2, 200, "1001"},  //
      {'d', 2, 200, "1001"},  // last page by the cached count
      {'u', 1, 500, "501"},
  };
  for (const auto& s : steps) {
    v.browse.grid.selected = 7;
    v.browse.grid.selected_column = 0;
    const bool moves =
        !(s.key == 'u' && v.browse.page == 0) && !(s.key == 'd' && v.browse.page == 2);
    press(ch(s.key));
    EXPECT_EQ(v.browse.page, s.page);
    EXPECT_EQ(v.browse.rows.size(), s.rows);
    EXPECT_EQ(first_cell(), s.first);
    // A page load puts the cursor on the first row's first data column.
    EXPECT_EQ(v.browse.grid.selected, moves ? 0u : 7u);
    EXPECT_EQ(v.browse.grid.selected_column, moves ? 1u : 0u);
  }
}

TEST_F(UiKeysTest, ExactlyAPageIsReadWholeAndOneMoreIsPaged) {
  // Both grow by one row after connect: only a whole read sees it.
  sql("INSERT INTO public.exact500 VALUES (501); INSERT INTO public.over501 VALUES (502);");
  show("public.exact500");
  EXPECT_EQ(state.table_view.browse.rows.size(), 501u);
  show("public.over501");
  EXPECT_EQ(state.table_view.browse.rows.size(), 500u);
  sql("DELETE FROM public.exact500 WHERE n = 501; DELETE FROM public.over501 WHERE n = 502;");
}

TEST_F(UiKeysTest, GrownTableUnderAPageShowsEveryRow) {
  sql("INSERT INTO public.growing VALUES (4), (5)");
  show("public.growing");
  EXPECT_EQ(state.table_view.browse.rows.size(), 5u);
  EXPECT_EQ(shown_row_count(state.table_view, app), 3u);
  press(ch('d'));  // (0+1)*500 is not below the cached 3
  EXPECT_EQ(state.table_view.browse.page, 0u);
  sql("DELETE FROM public.growing WHERE n > 3");
}

TEST_F(UiKeysTest, ReselectingTheShownTableReadsNothingAndAFailedReadKeepsTheRows) {
  show("public.doomed");
  auto& v = state.table_view;
  ASSERT_EQ(first_cell(), "42");
  sql("DROP TABLE public.doomed");
  // None of these read the table again, so none can fail.
  press(named(Key::Esc));
  for (auto k : {ch('L'), ch('H'), ch(';'), named(Key::Esc)}) press(k);
  EXPECT_EQ(v.right_tab, RightTab::Browse);
  EXPECT_EQ(first_cell(), "42");

  show("public.small");
  ASSERT_EQ(v.browse.rows.size(), 3u);
  v.browse.page = 0;
  v.browse.grid.selected = 2;
  try {
    show("public.doomed");
    ADD_FAILURE() << "the read of a dropped table succeeded";
  } catch (const AppError& e) {
    EXPECT_EQ(e.display_text().rfind("db error", 0), 0u) << e.display_text();
  }
  EXPECT_EQ(v.browse.shown_table, "public.doomed");
  EXPECT_EQ(v.browse.page, 0u);
  EXPECT_EQ(v.browse.grid.selected, 0u);
  EXPECT_EQ(v.browse.rows.size(), 3u);  // still those of public.small
  EXPECT_EQ(v.browse.columns, (std::vector<std::string>{"id", "name"}));
  sql("CREATE TABLE public.doomed (n int); INSERT INTO public.doomed VALUES (42)");
}

TEST_F(UiKeysTest, CtrlQOnBrowseFirstTogglesToViewsAndLoads) {
  show("public.small");
  press(ctrl('q'));
  auto& v = state.table_view;
  EXPECT_TRUE(v.nav.views_tab);
  EXPECT_EQ(v.browse.shown_table, "public.v_small");
  EXPECT_EQ(v.browse.columns, std::vector<std::string>{"id"});
  EXPECT_EQ(v.browse.rows.size(), 3u);
}

TEST_F(UiKeysTest, DownPastTheLastEntryShowsNothingNew) {
  auto& v = state.table_view;
  v.nav.tables.selected = v.nav.tables.keys.size() - 1;
  press(named(Key::Esc));
  ASSERT_TRUE(v.browse.shown_table.has_value());
  const auto rows = v.browse.rows.size();
  press(named(Key::Down));
  EXPECT_FALSE(v.browse.shown_table.has_value());
  EXPECT_EQ(v.browse.rows.size(), rows);
  EXPECT_EQ(shown_row_count(v, app), 0u);
  press(named(Key::Up));  // back on the last entry: read again
  EXPECT_TRUE(v.browse.shown_table.has_value());
}

}  // namespace
}  // namespace fw::ui::test
