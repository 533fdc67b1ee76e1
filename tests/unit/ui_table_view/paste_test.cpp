// Pastes: the text pasted, as one edit. Typed, a line break after a word with
// completions accepts the first one; pasted, it is a line break.
#include <gtest/gtest.h>

#include <functional>

#include "app/app.hpp"
#include "ui/handle_key_event.hpp"
#include "ui/table_view/autocomplete.hpp"
#include "ui/table_view/loads.hpp"

namespace fw::ui {
namespace {

// Builds an App holding only a catalog of three tables: public.alpha, sales.orders and
// public.omega, each with the single column "id". The search cases rely on "ome" matching only
// omega and "alp" matching only alpha.
App offline_app() {
  App app;
  Catalog c;
  c.tables = {Table{"alpha", "public", "", 3, {"id"}}, Table{"orders", "sales", "", 2, {"id"}},
              Table{"omega", "public", "", 1, {"id"}}};
  app.catalog = c;
  return app;
}

// One paste scenario. before prepares a fresh TableView, paste is the exact text given to
// handle_paste_event, and after checks the whole UiState that results.
struct Case {
  const char* name;
  std::function<void(TableView&)> before;
  std::string paste;
  std::function<void(const UiState&)> after;
};

// Puts the view into the state that typing the query would leave: the Query tab, the given text,
// and suggestions worked out for its end.
void in_editor(TableView& v, std::string query) {
  v.right_tab = RightTab::Query;
  v.editor.query = std::move(query);
  update_suggestions(v);
}

// A typed line break after "i" or "alpha" would accept a completion. These cases check that pasted
// text is inserted byte for byte and that suggestions are only recomputed afterwards.
TEST(Paste, EditorTakesTheTextAsItIsAndTheSearchLineItsFirstLine) {
  const std::vector<Case> cases = {
      {"editor: line breaks after words with completions stay line breaks",
       [](TableView& v) { in_editor(v, ""); }, "select i\nfrom alpha\nlimit 3;",
       [](const UiState& s) {
         EXPECT_EQ(s.table_view.editor.query, "select i\nfrom alpha\nlimit 3;");
         EXPECT_TRUE(s.table_view.editor.suggestions.empty());
       }},
      {"editor: seven lines with a join", [](TableView& v) { in_editor(v, ""); },
       "SELECT a.id,\n  o.id\nFROM alpha a\nJOIN sales.orders o\nON o.id = a.id\nWHERE a.id > 1\n"
       "ORDER BY 1;",
       [](const UiState& s) {
         EXPECT_EQ(s.table_view.editor.query,
                   "SELECT a.id,\n  o.id\nFROM alpha a\nJOIN sales.orders o\nON o.id = a.id\n"
                   "WHERE a.id > 1\nORDER BY 1;");
       }},
      {"editor: open suggestions are not accepted, then worked out once for the new end",
       [](TableView& v) { in_editor(v, "select * from al"); }, "pha\nwhere o",
       [](const UiState& s) {
         EXPECT_EQ(s.table_view.editor.query, "select * from alpha\nwhere o");
         // As after typing the last character: the words starting with "o".
         ASSERT_FALSE(s.table_view.editor.suggestions.empty());
         // The list belongs to the trailing word "o" alone, with the index reset to 0. Suggestions
         // open for "al" before the paste play no part.
         EXPECT_EQ(s.table_view.editor.suggestions.front(), "OUTER");
         EXPECT_EQ(s.table_view.editor.suggestion_index, std::optional<std::size_t>(0));
       }},
      {"editor: keys that act when typed are text in a paste",
       [](TableView& v) { in_editor(v, "x"); }, "[1]\t?\x1b[A\x13",
       [](const UiState& s) {
         // The tab, "?", the escape sequence and the control byte all land in the query, and none
         // of them toggles help or switches tab.
         EXPECT_EQ(s.table_view.editor.query, "x[1]\t?\x1b[A\x13");
         EXPECT_FALSE(s.show_help);
         EXPECT_EQ(s.table_view.right_tab, RightTab::Query);
       }},
      {"editor: an empty paste changes nothing",
       [](TableView& v) {
         in_editor(v, "sel");
         // A non-zero index lets the check tell an untouched state from one where suggestions were
         // recomputed.
         v.editor.suggestion_index = 1;
       },
       "",
       [](const UiState& s) {
         EXPECT_EQ(s.table_view.editor.query, "sel");
         EXPECT_EQ(s.table_view.editor.suggestion_index, std::optional<std::size_t>(1));
       }},
      {"search: up to the first line break",
       [](TableView& v) {
         v.nav.search_mode = true;
         v.nav.filter = "o";
         apply_filter(v);
       },
       "me\nga\nalpha",
       [](const UiState& s) {
         // Only "me" of the first line is appended, so "o" becomes "ome", and public.omega is the
         // only key that contains it.
         EXPECT_EQ(s.table_view.nav.filter, "ome");
         EXPECT_EQ(s.table_view.nav.filtered.keys, std::vector<std::string>{"public.omega"});
       }},
      {"search: a paste that starts with a line break adds nothing",
       [](TableView& v) {
         v.nav.search_mode = true;
         v.nav.filter = "alp";
         apply_filter(v);
       },
       "\nomega",
       [](const UiState& s) {
         // An empty first line means nothing is appended, so the filter and its single match stay
         // as they were.
         EXPECT_EQ(s.table_view.nav.filter, "alp");
         EXPECT_EQ(s.table_view.nav.filtered.keys, std::vector<std::string>{"public.alpha"});
       }},
      {"browse: pasted text is no list of commands", [](TableView&) {}, "eLc/d",
       [](const UiState& s) {
         // In browse mode the characters of "eLc/d" are neither run as keys nor stored anywhere,
         // so every flag keeps its default.
         EXPECT_FALSE(s.table_view.nav.views_tab);
         EXPECT_EQ(s.table_view.right_tab, RightTab::Browse);
         EXPECT_FALSE(s.table_view.copy_menu_open);
         EXPECT_FALSE(s.table_view.nav.search_mode);
       }},
      {"copy menu: nothing",
       [](TableView& v) {
         // While the copy menu is open, a paste neither reaches the query nor closes the menu.
         v.right_tab = RightTab::Query;
         v.copy_menu_open = true;
       },
       "select 1",
       [](const UiState& s) {
         EXPECT_TRUE(s.table_view.editor.query.empty());
         EXPECT_TRUE(s.table_view.copy_menu_open);
       }},
  };
  // Every case starts from a new UiState loaded from the same catalog. SCOPED_TRACE adds the case
  // name to any failure inside the loop.
  const App app = offline_app();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UiState state;
    state.table_view.set_catalog(*app.catalog);
    c.before(state.table_view);
    handle_paste_event(state, c.paste, app);
    c.after(state);
  }
}

// An App with no catalog makes the paste a no-op, even with the Query tab active.
TEST(Paste, WithoutCatalogNothingHappens) {
  UiState state;
  state.table_view.right_tab = RightTab::Query;
  handle_paste_event(state, "select 1", App{});
  EXPECT_TRUE(state.table_view.editor.query.empty());
}

}  // namespace
}  // namespace fw::ui
