/*
 * Suggests and applies completions for the word at the end of the editor query. update_suggestions
 * lists matching SQL keywords first, then table, view and column matches from a CompletionIndex.
 * It rebuilds that index only when built_from reports different counts, and it selects the first
 * entry. accept_suggestion swaps the trailing word for the selected entry, and suggestion_items
 * turns the list into popup rows.
 */
#include "ui/table_view/autocomplete.hpp"

#include <algorithm>
#include <memory>

#include "ui/palette.hpp"
#include "ui/table_view/autocomplete_index.hpp"
#include "ui/table_view/case_mapping.hpp"
#include "ui/table_view/sql_highlight.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {
namespace {

// A '.' counts as part of the word, so a qualified name such as "users.na" is completed as one
// word.
bool is_completion_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

}  // namespace

std::string_view trailing_word(std::string_view text) {
  // Bytes of non-ASCII characters are all >= 0x80, so the word starts on a boundary.
  std::size_t start = text.size();
  while (start > 0 && is_completion_char(text[start - 1])) --start;
  return text.substr(start);
}

void update_suggestions(TableView& view) {
  view.editor.suggestions.clear();
  view.editor.suggestion_index.reset();
  // An empty query, or one ending in a space or another non-word byte, leaves the list empty and
  // nothing selected.
  if (view.editor.query.empty()) return;
  const std::string word = ascii_upper(trailing_word(view.editor.query));
  if (word.empty()) return;

  std::vector<std::string> list;
  for (std::string_view kw : SQL_KEYWORDS)
    if (kw.starts_with(word)) list.emplace_back(kw);
  // built_from compares only the counts of tables, views, column lists and columns, so names that
  // change while every count stays the same keep the old index.
  if (!view.editor.completion ||
      !view.editor.completion->built_from(view.editor.table_names, view.editor.view_names,
                                          view.editor.table_columns)) {
    view.editor.completion = std::make_shared<const CompletionIndex>(
        view.editor.table_names, view.editor.view_names, view.editor.table_columns);
  }
  view.editor.completion->append_matches(word, list);

  view.editor.suggestions = std::move(list);
  // Keyword matches were added first, so when any keyword matches, index 0 selects a keyword.
  if (!view.editor.suggestions.empty()) view.editor.suggestion_index = 0;
}

void accept_suggestion(TableView& view) {
  if (!view.editor.suggestion_index ||
      *view.editor.suggestion_index >= view.editor.suggestions.size())
    return;
  std::string chosen = view.editor.suggestions[*view.editor.suggestion_index];
  // Drops the trailing word's bytes: with "SELECT * FROM us" and "users", 2 bytes go, giving
  // "SELECT * FROM users".
  view.editor.query.resize(view.editor.query.size() - trailing_word(view.editor.query).size());
  view.editor.query += chosen;
  view.editor.suggestions.clear();
  view.editor.suggestion_index.reset();
}

std::vector<widgets::ListItem> suggestion_items(const std::vector<std::string>& suggestions,
                                                std::optional<std::size_t> selected) {
  return suggestion_items(suggestions, selected, suggestions.size());
}

std::vector<widgets::ListItem> suggestion_items(const std::vector<std::string>& suggestions,
                                                std::optional<std::size_t> selected,
                                                std::size_t count) {
  // Clamped so that a popup with more rows than suggestions never indexes past the end of the
  // list.
  count = std::min(count, suggestions.size());
  std::vector<widgets::ListItem> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // An empty optional never equals i, so without a selection every row is gray.
    widgets::Style style = selected == i ? accent_bold() : fg(GRAY);
    items.emplace_back(widgets::Line(widgets::Span(" " + suggestions[i] + " ", style)));
  }
  return items;
}

}  // namespace fw::ui
