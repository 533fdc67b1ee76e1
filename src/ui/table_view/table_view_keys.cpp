// Keys of the table view, by mode. Keys match by code alone; only the editor looks at
// the Control flag, so elsewhere Ctrl+C is simply "c".
#include <algorithm>
#include <limits>

#include "app/app.hpp"
#include "app/unicode_text.hpp"
#include "platform/utf8/utf8.hpp"
#include "ui/table_view/autocomplete.hpp"
#include "ui/table_view/copy_actions.hpp"
#include "ui/table_view/loads.hpp"
#include "ui/table_view/table_view.hpp"

namespace fw::ui {
namespace {

using term::Key;

// Where the last character of text[0, end) starts, as a read from the start would find
// it, without that read: a well-formed character ending there is the last one, since
// nothing read before it reaches into its first byte; else the last byte stands alone.
// `end` must be where a character ends (the text's end, or a start found here).
std::size_t last_char_start(std::string_view text, std::size_t end) {
  const std::string_view head = text.substr(0, end);
  for (std::size_t k = 1; k <= std::min<std::size_t>(4, end); ++k) {
    const utf8::Sequence s = utf8::read(head, end - k);
    if (s.form == utf8::Form::whole && s.size == k) return end - k;
  }
  return end - 1;
}

// Drops the last character (not just its last byte).
void pop_char(std::string& text) {
  if (!text.empty()) text.resize(last_char_start(text, text.size()));
}

// Ctrl+W: the trailing white space and the last word go, the space before that word stays.
// Read from the end: the cost is the word's, not the text's.
void delete_last_word(std::string& text) {
  const auto white_before = [&](std::size_t end) {
    const std::size_t start = last_char_start(text, end);
    return is_unicode_white_space(
        utf8::decode_replacing(std::string_view(text).substr(0, end), start).code_point);
  };
  std::size_t pos = text.size();
  while (pos > 0 && white_before(pos)) pos = last_char_start(text, pos);
  while (pos > 0 && !white_before(pos)) pos = last_char_start(text, pos);
  text.resize(pos);
}

bool has_control(const term::KeyEvent& key) {
  return key.modifiers.contains(term::KeyModifiers::CONTROL);
}

void close_suggestions(TableView& view) {
  view.editor.suggestions.clear();
  view.editor.suggestion_index.reset();
}

NavList& browse_list(TableView& view) {
  return view.nav.views_tab ? view.nav.views : view.nav.tables;
}

RightTab next_tab(RightTab t) {
  switch (t) {
    case RightTab::Browse: return RightTab::Schema;
    case RightTab::Schema: return RightTab::Query;
    case RightTab::Query: return RightTab::Browse;
  }
  return RightTab::Browse;
}

RightTab previous_tab(RightTab t) {
  switch (t) {
    case RightTab::Browse: return RightTab::Query;
    case RightTab::Schema: return RightTab::Browse;
    case RightTab::Query: return RightTab::Schema;
  }
  return RightTab::Browse;
}

void copy_menu_key(TableView& view, const term::KeyEvent& key, const Catalog& catalog) {
  switch (key.code.key) {
    case Key::Enter: {
      std::size_t index = view.copy_menu.selected.value_or(0);
      // An index past the kinds (only before a draw has clamped it) copies nothing.
      if (index <= static_cast<std::size_t>(CopyKind::CreateStatement))
        copy_selection(view, static_cast<CopyKind>(index), catalog);
      view.copy_menu_open = false;
      break;
    }
    case Key::Up: select_previous(view.copy_menu.selected); break;
    case Key::Down: select_next(view.copy_menu.selected); break;
    case Key::Esc: view.copy_menu_open = false; break;
    default: break;
  }
}

// The entry highlighted in `filtered` (an index past the end, before a draw has clamped
// it, stands for the last one) selected in the Tables or Views list.
void select_found_entry(TableView& view) {
  const NavList& found = view.nav.filtered;
  if (!found.selected || found.keys.empty()) return;
  const std::string& key = found.keys[std::min(*found.selected, found.keys.size() - 1)];
  NavList& source = browse_list(view);
  const auto it = std::find(source.keys.begin(), source.keys.end(), key);
  if (it != source.keys.end()) source.selected = static_cast<std::size_t>(it - source.keys.begin());
}

void search_key(TableView& view, const term::KeyEvent& key, const App& app) {
  switch (key.code.key) {
    case Key::Backspace:
      pop_char(view.nav.filter);
      apply_filter(view);
      break;
    case Key::Char:
      utf8::append(view.nav.filter, key.code.ch);
      apply_filter(view);
      break;
    case Key::Up: select_previous(view.nav.filtered.selected); break;
    case Key::Down: select_next(view.nav.filtered.selected); break;
    case Key::Enter:
      // The entry highlighted in the results becomes the selection of its own list,
      // which is what the load reads once search mode is off.
      select_found_entry(view);
      view.nav.search_mode = false;
      load_selected_table(view, app);
      break;
    case Key::Esc:
      view.nav.filter.clear();
      view.nav.search_mode = false;
      view.nav.filtered = NavList{};
      break;
    default: break;
  }
}

void normal_key(TableView& view, const term::KeyEvent& key, const App& app);

void editor_key(TableView& view, const term::KeyEvent& key, const App& app) {
  const auto& code = key.code;
  if (code.key == Key::Backspace) {
    pop_char(view.editor.query);
    update_suggestions(view);
  } else if (code.key == Key::Enter) {
    if (!view.editor.suggestions.empty()) {
      accept_suggestion(view);
    } else {
      view.editor.query += '\n';
      close_suggestions(view);
    }
  } else if (code.key == Key::Tab) {
    accept_suggestion(view);
  } else if (code.key == Key::Left || code.is_char(U'[')) {
    if (view.outcome.results() && view.outcome.results()->size() >= 2 &&
        view.outcome.result_index > 0)
      --view.outcome.result_index;
  } else if (code.key == Key::Right || code.is_char(U']')) {
    if (view.outcome.results() && view.outcome.result_index + 1 < view.outcome.results()->size())
      ++view.outcome.result_index;
  } else if (code.key == Key::Up) {
    if (view.editor.suggestions.empty()) {
      normal_key(view, key, app);
    } else if (view.editor.suggestion_index && *view.editor.suggestion_index > 0) {
      --*view.editor.suggestion_index;
    }
  } else if (code.key == Key::Down) {
    if (view.editor.suggestions.empty()) {
      normal_key(view, key, app);
    } else if (view.editor.suggestion_index &&
               *view.editor.suggestion_index + 1 < view.editor.suggestions.size()) {
      ++*view.editor.suggestion_index;
    }
  } else if (code.key == Key::Char && has_control(key)) {
    if (code.ch == U's') {
      close_suggestions(view);
      view.run_sql(app);
    } else if (code.ch == U'u') {
      view.editor.query.clear();
      view.outcome.set_results(std::nullopt);
      view.outcome.message.reset();
      update_suggestions(view);
    } else if (code.ch == U'w') {
      delete_last_word(view.editor.query);
      update_suggestions(view);
    }
  } else if (code.key == Key::Char) {
    utf8::append(view.editor.query, code.ch);
    update_suggestions(view);
  } else if (code.key == Key::Esc) {
    close_suggestions(view);
    view.editor.query.clear();
    view.outcome.set_results(std::nullopt);
    view.outcome.error.reset();
    view.outcome.message.reset();
    view.right_tab = RightTab::Browse;
    load_selected_table(view, app);
  }
}

void normal_key(TableView& view, const term::KeyEvent& key, const App& app) {
  const auto& code = key.code;
  auto is = [&](char32_t c) { return code.is_char(c); };
  auto& grid = view.browse.grid;
  if (is(U'/')) {
    view.nav.search_mode = true;
    view.nav.filter.clear();
    apply_filter(view);
  } else if (is(U'u')) {
    if (view.browse.page > 0) {
      --view.browse.page;
      load_page(view, app);
    }
  } else if (is(U'd')) {
    const std::uint64_t next = static_cast<std::uint64_t>(view.browse.page) + 1;
    const std::uint64_t size = view.browse.page_size;
    const bool overflow = size != 0 && next > std::numeric_limits<std::uint64_t>::max() / size;
    if (!overflow && next * size < shown_row_count(view, app)) {
      ++view.browse.page;
      load_page(view, app);
    }
  } else if (is(U'e') || is(U'q')) {
    view.nav.views_tab = !view.nav.views_tab;
    load_selected_table(view, app);
  } else if (is(U'L')) {
    view.right_tab = next_tab(view.right_tab);
    load_selected_table(view, app);
  } else if (is(U'H')) {
    view.right_tab = previous_tab(view.right_tab);
    load_selected_table(view, app);
  } else if (is(U';')) {
    view.right_tab = RightTab::Query;
    load_selected_table(view, app);
  } else if (is(U'K') || code.key == Key::Up) {
    select_previous(browse_list(view).selected);
    load_selected_table(view, app);
  } else if (is(U'J') || code.key == Key::Down) {
    select_next(browse_list(view).selected);
    load_selected_table(view, app);
  } else if (is(U'y')) {
    yank_cell(view);
  } else if (is(U'c')) {
    view.copy_menu_open = true;
    view.copy_menu.selected = 0;
  } else if (is(U'j') || code.key == Key::Left) {
    // One column at a time, down to the row-number column 0.
    grid.selected_column =
        grid.selected_column && *grid.selected_column > 0 ? *grid.selected_column - 1 : 0;
  } else if (is(U'l') || code.key == Key::Right) {
    // One column at a time, up to the last data column (column k + 1 shows data column k).
    const std::size_t last = view.browse.columns.size();
    grid.selected_column = std::min(grid.selected_column ? *grid.selected_column + 1 : 1, last);
  } else if (is(U'i')) {
    move_cursor(view, -1, 0);
  } else if (is(U'k')) {
    move_cursor(view, 1, 0);
  }
}

}  // namespace

void TableView::handle_key(const term::KeyEvent& key, const App& app) {
  if (!app.catalog) return;
  if (copy_menu_open) {
    copy_menu_key(*this, key, *app.catalog);
  } else if (nav.search_mode) {
    search_key(*this, key, app);
  } else if (right_tab == RightTab::Query) {
    editor_key(*this, key, app);
  } else if (key.code.key == Key::Esc) {
    right_tab = RightTab::Browse;
    load_selected_table(*this, app);
  } else {
    normal_key(*this, key, app);
  }
}

void TableView::handle_paste(std::string_view text) {
  if (copy_menu_open) return;
  if (nav.search_mode) {
    const std::string_view line = text.substr(0, text.find('\n'));
    if (line.empty()) return;
    nav.filter += line;
    apply_filter(*this);
  } else if (right_tab == RightTab::Query && !text.empty()) {
    editor.query += text;
    update_suggestions(*this);
  }
}

void TableView::run_sql(const App& app) {
  if (is_blank(editor.query)) return;
  outcome.message.reset();
  outcome.result_index = 0;
  std::vector<QueryResult> sets;
  try {
    sets = app.execute_query(editor.query);
  } catch (const AppError& e) {
    outcome.error = e.display_text();
    outcome.set_results(std::nullopt);
    return;
  }
  bool all_empty = true;
  for (const auto& s : sets) all_empty = all_empty && s.columns.empty() && s.rows.empty();
  if (all_empty) {
    outcome.message = "Script executed successfully.";
    outcome.set_results(std::nullopt);
  } else {
    outcome.set_results(std::move(sets));
  }
  outcome.error.reset();
}

}  // namespace fw::ui
