#pragma once
// Routes one key press or repeat to the table view, then toggles the help overlay on "?";
// and a paste to the table view.
#include <string_view>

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

// True when handling `key` in the current mode leaves alone everything that drawing
// keeps in range and in view (list and grid cursors, the scrollbar, the copy menu's
// cursor): the editor's typing keys. After such a key a frame changes no state, so the
// loop need not even lay out the frame it leaves undrawn while more input waits.
bool key_keeps_cursors(const UiState& state, const term::KeyEvent& key);

// A paste, to the table view while a catalog is loaded; a "?" in it is text, not the
// help key.
void handle_paste_event(UiState& state, std::string_view text, const App& app);
// As key_keeps_cursors, for a paste: one into the editor.
bool paste_keeps_cursors(const UiState& state);

}  // namespace fw::ui
