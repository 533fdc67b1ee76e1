/*
 * Checks the completion functions on hand-made views. trailing_word finds the word being typed,
 * and update_suggestions lists matching keywords, then table names, view names and table.column
 * texts. accept_suggestion puts the chosen entry in place of that word, and suggestion_items turns
 * a list into popup items. Every call through suggest also checks that the index is 0 when there
 * are suggestions and empty when there are none.
 */
#include "ui/table_view/autocomplete.hpp"

#include <gtest/gtest.h>

#include <set>

#include "ui/palette.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {
namespace {

using Strings = std::vector<std::string>;

// Four tables and two views. public.users holds both "name" and "NAME", and public.comments has no
// columns.
TableView view_with_names() {
  TableView v;
  v.editor.table_names = {"public.orders", "public.users", "sales.users", "public.comments"};
  v.editor.view_names = {"public.user_totals", "report.cohorts"};
  v.editor.table_columns = {
      {"public.orders", {"id", "total", "name"}},
      {"public.users", {"id", "name", "NAME", "coins"}},
      {"sales.users", {"name"}},
      {"public.comments", {}},
  };
  return v;
}

Strings suggest(TableView& v, std::string query) {
  v.editor.query = std::move(query);
  update_suggestions(v);
  if (v.editor.suggestions.empty()) {
    EXPECT_FALSE(v.editor.suggestion_index.has_value()) << v.editor.query;
  } else {
    EXPECT_EQ(v.editor.suggestion_index, 0u) << v.editor.query;
  }
  return v.editor.suggestions;
}

// A word runs back over letters, digits, '_' and '.'. A space, line feed, '(', '"' or the bytes of
// "ü" end it, so "über" gives "ber".
TEST(TrailingWord, Cases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},          {"select", "select"}, {"select * from pub", "pub"}, {"x ", ""},
      {"a\n", ""},       {"count(", ""},       {"a.b_c9", "a.b_c9"},         {"über", "ber"},
      {"x\"tab", "tab"},
  };
  for (const auto& [text, word] : cases) EXPECT_EQ(trailing_word(text), word) << text;
}

// A trailing space, line feed, '(' or ';' leaves no word to complete.
TEST(UpdateSuggestions, NothingToComplete) {
  auto v = view_with_names();
  for (const char* q : {"", "select ", "select\n", "count(", "a;"})
    EXPECT_TRUE(suggest(v, q).empty()) << q;
}

TEST(UpdateSuggestions, KeywordsInTableOrderThenNames) {
  auto v = view_with_names();
  // Keywords come in the order of the keyword table, not sorted, and the one matching column
  // follows as public.users.coins.
  EXPECT_EQ(suggest(v, "co"),
            (Strings{"COLUMN", "COMMIT", "COUNT", "COALESCE", "CONFLICT", "public.users.coins"}));
  EXPECT_EQ(suggest(v, "select in"),
            (Strings{"INSERT", "INTO", "INDEX", "INNER", "IN", "INTEGER", "INTERVAL"}));
  // Keys match from the schema; views come after tables.
  EXPECT_EQ(suggest(v, "select * from PUB"),
            (Strings{"public.orders", "public.users", "public.comments", "public.user_totals"}));
  // "us" matches no key, since keys are compared from their start, the schema; "PUB" above also
  // shows the comparison ignores case.
  EXPECT_TRUE(suggest(v, "us").empty());
  EXPECT_EQ(suggest(v, "public.us"), (Strings{"public.users", "public.user_totals"}));
  EXPECT_EQ(suggest(v, "rep"), (Strings{"report.cohorts"}));
}

TEST(UpdateSuggestions, ColumnsQualifiedAndListedOnce) {
  auto v = view_with_names();
  // "NAME" upper-cases to the same prefix but is a different text, so both stay.
  EXPECT_EQ(suggest(v, "na"), (Strings{"public.orders.name", "public.users.name",
                                       "public.users.NAME", "sales.users.name"}));
  // A second entry for public.users repeats "name". Its joined text is already listed, so the list
  // stays at four entries.
  v.editor.table_columns.push_back({"public.users", {"name"}});
  auto list = suggest(v, "na");
  EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size());
  EXPECT_EQ(list.size(), 4u);
}

TEST(UpdateSuggestions, ColumnEqualToAnEarlierEntryIsDropped) {
  TableView v;
  v.editor.view_names = {"s.t.id"};
  v.editor.table_columns = {{"s.t", {"id"}}};
  // The column joins to "s.t.id", the same text as the view, and is left out.
  EXPECT_EQ(suggest(v, "s.t."), (Strings{"s.t.id"}));
}

TEST(UpdateSuggestions, UnicodeUpperCaseOfNames) {
  TableView v;
  v.editor.table_names = {"straße.x", "ßig.y", "ﬁsh.z", "ſun.w"};
  // Names are upper-cased by Unicode rules before comparing: ß becomes SS, ﬁ becomes FI and ſ
  // becomes S. So "ssi", "fis" and "sun" each find one name.
  EXPECT_EQ(suggest(v, "ssi"), (Strings{"ßig.y"}));
  EXPECT_EQ(suggest(v, "fis"), (Strings{"ﬁsh.z"}));
  EXPECT_EQ(suggest(v, "sun"), (Strings{"ſun.w"}));
  EXPECT_EQ(suggest(v, "stra"), (Strings{"straße.x"}));
}

TEST(AcceptSuggestion, ReplacesTheWholeTrailingWord) {
  auto v = view_with_names();
  suggest(v, "sel");
  accept_suggestion(v);
  // The keyword is inserted in upper case in place of "sel", and the list and index are cleared.
  EXPECT_EQ(v.editor.query, "SELECT");
  EXPECT_TRUE(v.editor.suggestions.empty());
  EXPECT_FALSE(v.editor.suggestion_index.has_value());

  suggest(v, "select * from pub");
  accept_suggestion(v);
  // Only the trailing word "pub" is replaced, by the first entry.
  EXPECT_EQ(v.editor.query, "select * from public.orders");

  suggest(v, "x public.us");
  // Index 1 picks the second entry, public.user_totals, and the "x " before the word stays.
  v.editor.suggestion_index = 1;
  accept_suggestion(v);
  EXPECT_EQ(v.editor.query, "x public.user_totals");

  suggest(v, "in");
  accept_suggestion(v);
  EXPECT_EQ(v.editor.query, "INSERT");
}

TEST(AcceptSuggestion, WithoutASelectionChangesNothing) {
  auto v = view_with_names();
  suggest(v, "sel");
  for (std::optional<std::size_t> idx :
       {std::optional<std::size_t>{}, std::optional<std::size_t>{99}}) {
    // Both an empty index and one far past the end leave the text and the list alone.
    v.editor.suggestion_index = idx;
    accept_suggestion(v);
    EXPECT_EQ(v.editor.query, "sel");
    EXPECT_FALSE(v.editor.suggestions.empty());
  }
}

TEST(SuggestionItems, PaddedTextAndSelectionStyle) {
  auto items = suggestion_items({"SELECT", "SET"}, 1);
  ASSERT_EQ(items.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(items[i].content.lines.size(), 1u);
    ASSERT_EQ(items[i].content.lines[0].spans.size(), 1u);
    EXPECT_EQ(items[i].style, fw::widgets::Style{});
  }
  EXPECT_EQ(items[0].content.lines[0].spans[0], fw::widgets::Span(" SELECT ", fg(GRAY)));
  // Each text is padded by one space on both sides. The selected one is accented and bold, the
  // rest gray, and the item style stays default.
  EXPECT_EQ(items[1].content.lines[0].spans[0], fw::widgets::Span(" SET ", fg(ACCENT).bold()));
  EXPECT_EQ(suggestion_items({"A"}, std::nullopt)[0].content.lines[0].spans[0].style, fg(GRAY));
}

}  // namespace
}  // namespace fw::ui
