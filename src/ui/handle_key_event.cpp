#include "ui/handle_key_event.hpp"

#include "app/app.hpp"

namespace fw::ui {

void handle_key_event(UiState& state, const term::KeyEvent& key, App& app) {
  if (app.catalog) state.table_view.handle_key(key, app);
  // After the view's own handling, in every mode: a "?" typed into the filter or the
  // editor is typed and also toggles the overlay.
  if (key.code.is_char(U'?')) state.show_help = !state.show_help;
}

}  // namespace fw::ui
