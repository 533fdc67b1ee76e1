#pragma once
// The terminal event loop: draw, wait for the next event, handle a key, repeat.
#include <functional>
#include <system_error>

#include "platform/term/keys.hpp"
#include "platform/widgets/terminal.hpp"
#include "ui/ui_state.hpp"

namespace fw {

class App;
class AppError;

// Where events come from: the terminal by default, a script in tests and benchmarks.
using EventSource = std::function<term::Event()>;
// True when the next event is already there (a paste arrives as one key per byte).
using InputWaiting = std::function<bool()>;

// A failed terminal read or write as the error the loop and the front end report.
AppError terminal_error(const std::system_error& e);

// True for the quitting key: the character "q" with CONTROL (other modifiers allowed).
bool is_quit_key(const term::KeyEvent& key);

// Loops until Ctrl+Q has been handled. Every event causes one redraw; only key
// presses and repeats reach the key handling. Throws AppError when a draw, the
// event wait or a key's handling fails.
void run_app(widgets::Terminal& terminal, App& app, ui::UiState& state,
             const EventSource& next_event);
// The same, but a frame after typing in the editor is left undrawn while
// `input_waiting` says more input is there: only the last one of a paste is seen.
void run_app(widgets::Terminal& terminal, App& app, ui::UiState& state,
             const EventSource& next_event, const InputWaiting& input_waiting);
void run_app(widgets::Terminal& terminal, App& app, ui::UiState& state);

// Draws one frame of the UI (the loop's first step).
void draw_frame(widgets::Terminal& terminal, const App& app, ui::UiState& state);

}  // namespace fw
