#include "ui/table_view/autocomplete.hpp"

#include <cstdint>
#include <functional>

#include "ui/palette.hpp"
#include "ui/table_view/case_mapping.hpp"
#include "ui/table_view/sql_highlight.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {
namespace {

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
  view.suggestions.clear();
  view.suggestion_index.reset();
  if (view.query.empty()) return;
  const std::string word = ascii_upper(trailing_word(view.query));
  if (word.empty()) return;

  std::vector<std::string> list;
  for (std::string_view kw : SQL_KEYWORDS)
    if (kw.starts_with(word)) list.emplace_back(kw);
  for (const auto& name : view.table_names)
    if (upper_starts_with(name, word)) list.push_back(name);
  for (const auto& name : view.view_names)
    if (upper_starts_with(name, word)) list.push_back(name);

  // Column texts are added once each. An open-addressing set of list positions stands
  // in for comparing each one with every entry so far; it is built on the first column
  // match only, since most keystrokes match no column.
  std::size_t column_count = 0;
  for (const auto& entry : view.table_columns) column_count += entry.second.size();
  std::vector<std::uint32_t> slots;  // list position + 1; 0 is free
  std::size_t mask = 0;
  const std::hash<std::string_view> hasher;
  auto find_or_insert = [&](std::size_t pos) {
    std::string_view text = list[pos];
    for (std::size_t i = hasher(text) & mask;; i = (i + 1) & mask) {
      if (slots[i] == 0) {
        slots[i] = static_cast<std::uint32_t>(pos + 1);
        return false;
      }
      if (list[slots[i] - 1] == text) return true;
    }
  };
  for (const auto& [key, columns] : view.table_columns) {
    for (const auto& column : columns) {
      if (!upper_starts_with(column, word)) continue;
      if (slots.empty()) {
        std::size_t size = 16;
        while (size < 2 * (list.size() + column_count)) size *= 2;
        slots.assign(size, 0);
        mask = size - 1;
        for (std::size_t i = 0; i < list.size(); ++i) find_or_insert(i);
        list.reserve(list.size() + column_count);
      }
      std::string text;
      text.reserve(key.size() + 1 + column.size());
      text.append(key).append(1, '.').append(column);
      list.push_back(std::move(text));
      if (find_or_insert(list.size() - 1)) list.pop_back();
    }
  }

  view.suggestions = std::move(list);
  if (!view.suggestions.empty()) view.suggestion_index = 0;
}

void accept_suggestion(TableView& view) {
  if (!view.suggestion_index || *view.suggestion_index >= view.suggestions.size()) return;
  std::string chosen = view.suggestions[*view.suggestion_index];
  view.query.resize(view.query.size() - trailing_word(view.query).size());
  view.query += chosen;
  view.suggestions.clear();
  view.suggestion_index.reset();
}

std::vector<widgets::ListItem> suggestion_items(const std::vector<std::string>& suggestions,
                                                std::optional<std::size_t> selected) {
  std::vector<widgets::ListItem> items;
  items.reserve(suggestions.size());
  for (std::size_t i = 0; i < suggestions.size(); ++i) {
    widgets::Style style = selected == i ? accent_bold() : fg(GRAY);
    items.emplace_back(widgets::Line(widgets::Span(" " + suggestions[i] + " ", style)));
  }
  return items;
}

}  // namespace fw::ui
