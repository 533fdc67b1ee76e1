// The completion index against the plain scan it replaces, on lists built to trip it:
// texts that repeat across kinds, keys and columns that join to the same text, case
// and Unicode mappings, and lists changed after the index was built.
#include "ui/table_view/autocomplete_index.hpp"

#include <gtest/gtest.h>

#include "ui/table_view/autocomplete.hpp"
#include "ui/table_view/case_mapping.hpp"
#include "ui/table_view/sql_highlight.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {
namespace {

using Strings = std::vector<std::string>;

// Completion as a scan of every entry, each column compared with the whole list so far.
Strings scanned(const TableView& v, const std::string& query) {
  const std::string word = ascii_upper(trailing_word(query));
  Strings list;
  if (word.empty()) return list;
  for (std::string_view kw : SQL_KEYWORDS)
    if (kw.starts_with(word)) list.emplace_back(kw);
  for (const auto& n : v.editor.table_names)
    if (upper_starts_with(n, word)) list.push_back(n);
  for (const auto& n : v.editor.view_names)
    if (upper_starts_with(n, word)) list.push_back(n);
  for (const auto& [key, columns] : v.editor.table_columns) {
    for (const auto& c : columns) {
      if (!upper_starts_with(c, word)) continue;
      const std::string text = key + "." + c;
      if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
    }
  }
  return list;
}

TableView tricky_view() {
  TableView v;
  v.editor.table_names = {"a.b", "a.b.c",    "public.Orders", "public.orders",
                          "a.b", "straße.x", "ſun.y",         "ı.z"};
  v.editor.view_names = {"a.b.c.d", "public.orders.id", "v.w"};
  v.editor.table_columns = {
      {"a.b", {"c.d", "id", "ID", "id2"}},  // "a.b.c.d" is also a view key
      {"a.b.c", {"d", "e"}},                // "a.b.c.d" again, by another split
      {"public.orders",
       {"id", "ıd", "ſize", "ﬁle", "Straße",
        "\xff"
        "x"}},
      {"public.Orders", {"id"}},
      {"a.b", {"id", "e"}},  // the same key twice: its columns repeat
      {"", {"x"}},
  };
  return v;
}

TEST(CompletionIndex, MatchesThePlainScanForEveryPrefix) {
  TableView v = tricky_view();
  const Strings words = {
      "a.b.c.d", "a.b.c.e", "public.orders.id", "idx", "id2", "size", "file", "strasse", "x", "v.w",
      "sun.y",   "i.z",     "ordinal",          "se",  "o",   "p",    "z"};
  for (const auto& w : words) {
    for (std::size_t n = 1; n <= w.size(); ++n) {
      const std::string query = "select " + w.substr(0, n);
      v.editor.query = query;
      update_suggestions(v);
      EXPECT_EQ(v.editor.suggestions, scanned(v, query)) << query;
    }
  }
}

TEST(CompletionIndex, FollowsListsChangedAfterItWasBuilt) {
  TableView v = tricky_view();
  v.editor.query = "select i";
  update_suggestions(v);
  v.editor.table_columns.push_back({"n.t", {"id"}});
  v.editor.table_names.push_back("i.new");
  update_suggestions(v);
  EXPECT_EQ(v.editor.suggestions, scanned(v, v.editor.query));
  EXPECT_EQ(v.editor.suggestions.back(), "n.t.id");
}

TEST(UpperAsciiHead, AgreesWithThePrefixTest) {
  const Strings texts = {"",   "abc", "ßig", "straße", "ﬃx",    "ſun",
                         "ıd", "ǰx",  "İx",  "x\xff",  "Ωmega", "a\xc3"};
  const Strings prefixes = {"",     "A",   "AB", "ABC", "SS", "SSI", "STRASS", "STRASSE",
                            "FFIX", "SUN", "ID", "J",   "JX", "I",   "X",      "A\x01"};
  for (const auto& t : texts) {
    for (const auto& p : prefixes)
      EXPECT_EQ(upper_ascii_head(t).starts_with(p), upper_starts_with(t, p)) << t << " / " << p;
  }
}

}  // namespace
}  // namespace fw::ui
