#pragma once
// Routes one key press or repeat to the table view, then toggles the help overlay on "?".
#include "platform/term/keys.hpp"
#include "ui/ui_state.hpp"

namespace fw {
class App;
}

namespace fw::ui {

// Runs every read, copy and statement run the key asks for before it returns. Throws
// AppError when a table read or a clipboard write fails (the state stays as the failed
// step left it); a failed editor run is shown in the view instead.
void handle_key_event(UiState& state, const term::KeyEvent& key, App& app);

}  // namespace fw::ui
