// Editor runs on the real server, typed key by key.
#include "ui_fixture.hpp"

namespace fw::ui::test {
namespace {

using fw::term::Key;

class EditorTest : public UiKeysTest {
 protected:
  // ; switches to the editor, and Ctrl+U clears what an earlier run left in the query. The text is
  // then typed key by key and run with Ctrl+S.
  void run(std::string_view text) {
    press(ch(';'));
    press(ctrl('u'));
    type(text);
    // Typing may have opened the popup; Ctrl+S closes it before the run.
    press(ctrl('s'));
    EXPECT_TRUE(state.table_view.editor.suggestions.empty());
  }
};

TEST_F(EditorTest, RunOutcomes) {
  auto& v = state.table_view;
  // Statements that return no result sets give only the success message.
  run("create table public.made_here (x int); insert into public.made_here values (1) ");
  EXPECT_EQ(v.outcome.message, "Script executed successfully.");
  EXPECT_FALSE(v.outcome.results() || v.outcome.error);

  // Two SELECTs give two result sets, one per statement and in order, each with its own column
  // names.
  run("select 1 as a; select 2 as b, 'x' as c ");
  ASSERT_TRUE(v.outcome.results().has_value());
  ASSERT_EQ(v.outcome.results()->size(), 2u);
  EXPECT_EQ((*v.outcome.results())[0].columns, std::vector<std::string>{"a"});
  EXPECT_EQ((*v.outcome.results())[1].columns, (std::vector<std::string>{"b", "c"}));
  EXPECT_FALSE(v.outcome.message || v.outcome.error);
  // ] moves to the next result set: result_index goes from 0 to 1.
  press(ch(']'));
  EXPECT_EQ(v.outcome.result_index, 1u);

  // A SELECT that matches nothing has no columns: it counts as "no rows".
  run("select * from public.small where id < 0 ");
  EXPECT_EQ(v.outcome.message, "Script executed successfully.");
  EXPECT_FALSE(v.outcome.results().has_value());
  EXPECT_EQ(v.outcome.result_index, 0u);

  // Left inside a transaction: the run's error says it was rolled back, and it was.
  run("begin; insert into public.made_here values (2) ");
  ASSERT_TRUE(v.outcome.error.has_value());
  EXPECT_EQ(v.outcome.error->rfind("Transaction rolled back: statement 1/2 began a transaction", 0), 0u)
      << *v.outcome.error;
  EXPECT_FALSE(v.outcome.results() || v.outcome.message);
  // The rollback is checked by counting: only the row from the first run remains, so the count is
  // 1.
  run("select count(*)::int from public.made_here ");
  ASSERT_TRUE(v.outcome.results().has_value());
  EXPECT_EQ((*v.outcome.results())[0].rows, (std::vector<std::vector<CellValue>>{{CellValue::text("1")}}));

  run("select 1 ; select * from no_such_table ");
  ASSERT_TRUE(v.outcome.error.has_value());
  // The error names the failing statement as index/total, then a --- line, then the server's
  // message.
  EXPECT_EQ(v.outcome.error->rfind("Statement 2/2 failed:\n---\n", 0), 0u) << *v.outcome.error;
  EXPECT_NE(v.outcome.error->find("db error"), std::string::npos);
  EXPECT_FALSE(v.outcome.results() || v.outcome.message);

  // Ctrl+U clears the query but leaves the last outcome shown. Esc, after some typing, clears the
  // outcome and the query and goes back to Browse.
  press(ctrl('u'));
  EXPECT_TRUE(v.outcome.error.has_value());
  type("x");
  press(named(Key::Esc));
  EXPECT_FALSE(v.outcome.error || v.outcome.message || v.outcome.results());
  EXPECT_TRUE(v.editor.query.empty());
  EXPECT_EQ(v.right_tab, RightTab::Browse);
  fw::test::admin_sql("DROP TABLE public.made_here", db_->name());
}

// Suggestions come from the catalog. Tab and Enter both accept the single suggestion, replacing
// the partial word with the fully qualified name.
TEST_F(EditorTest, CompletionFromTheCatalog) {
  auto& v = state.table_view;
  press(ch(';'));
  type("select * from public.sm");
  EXPECT_EQ(v.editor.suggestions, std::vector<std::string>{"public.small"});
  press(named(Key::Tab));
  EXPECT_EQ(v.editor.query, "select * from public.small");
  type(" where na");
  EXPECT_EQ(v.editor.suggestions, std::vector<std::string>{"public.small.name"});
  press(named(Key::Enter));
  EXPECT_EQ(v.editor.query, "select * from public.small where public.small.name");
  type(" is null");
  press(ctrl('s'));
  ASSERT_TRUE(v.outcome.results().has_value());
  // Only row 2 of public.small has a NULL name, so one row comes back.
  EXPECT_EQ((*v.outcome.results())[0].rows.size(), 1u);
}

}  // namespace
}  // namespace fw::ui::test
