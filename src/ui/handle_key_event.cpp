#include "ui/handle_key_event.hpp"

#include "app/app.hpp"

namespace fw::ui {

void handle_key_event(UiState& state, const term::KeyEvent& key, App& app) {
  if (app.catalog) state.table_view.handle_key(key, app);
  // After the view's own handling, in every mode: a "?" typed into the filter or the
  // editor is typed and also toggles the overlay.
  if (key.code.is_char(U'?')) state.show_help = !state.show_help;
}

void handle_paste_event(UiState& state, std::string_view text, const App& app) {
  if (app.catalog) state.table_view.handle_paste(text);
}

bool paste_keeps_cursors(const UiState& state) {
  const TableView& v = state.table_view;
  return !v.copy_menu_open && !v.nav.search_mode && v.right_tab == RightTab::Query;
}

bool key_keeps_cursors(const UiState& state, const term::KeyEvent& key) {
  const TableView& v = state.table_view;
  if (v.copy_menu_open || v.nav.search_mode || v.right_tab != RightTab::Query) return false;
  switch (key.code.key) {
    // Up and Down move the list's selection when no suggestion is shown; Esc leaves
    // the tab.
    case term::Key::Char:
    case term::Key::Backspace:
    case term::Key::Enter:
    case term::Key::Tab:
    case term::Key::Left:
    case term::Key::Right: return true;
    default: return false;
  }
}

}  // namespace fw::ui
