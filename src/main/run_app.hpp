#pragma once
// The terminal event loop: draw when input has caught up, wait for the next event,
// handle a key or a paste, repeat.
#include <functional>
#include <system_error>

#include "platform/term/keys.hpp"
#include "platform/widgets/terminal.hpp"
#include "ui/ui_state.hpp"

namespace fw {

class App;
class AppError;

// Where events come from: the terminal (terminal_events), a script in tests and
// benchmarks. Both parts are needed: a loop that cannot tell input waiting draws a
// frame per key, and a paste sent as keys then costs a frame per byte.
struct EventSource {
  std::function<term::Event()> next;
  // True when the next event is already there or on its way, so that a frame drawn now
  // would be overdrawn before anyone sees it.
  std::function<bool()> waiting;
};

// The process's terminal; after the program was stopped and continued, the frame that
// the next event brings is drawn whole on `screen`.
EventSource terminal_events(widgets::Terminal& screen);

// A failed terminal read or write as the error the loop and the front end report.
AppError terminal_error(const std::system_error& e);

// True for the quitting key: the character "q" with CONTROL (other modifiers allowed).
bool is_quit_key(const term::KeyEvent& key);

// Loops until Ctrl+Q has been handled. Only key presses and repeats reach the key
// handling, and pastes the paste handling. A frame is drawn once no input is waiting,
// so a burst of keys or a paste gets one; while input waits, what drawing keeps in range
// and in view is still kept as the frames left out would have kept it. Throws AppError
// when a draw, the event wait or a key's handling fails.
void run_app(widgets::Terminal& terminal, App& app, ui::UiState& state, const EventSource& events);

// Draws one frame of the UI.
void draw_frame(widgets::Terminal& terminal, const App& app, ui::UiState& state);

}  // namespace fw
