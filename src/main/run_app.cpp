#include "main/run_app.hpp"

#include <cstdint>
#include <system_error>

#include "app/app.hpp"
#include "app/console_text.hpp"
#include "platform/term/event_reader.hpp"
#include "ui/draw_ui.hpp"
#include "ui/handle_key_event.hpp"

namespace fw {

AppError terminal_error(const std::system_error& e) {
  return AppError::wrap(e.what(), "Os { code: " + std::to_string(e.code().value()) +
                                      ", kind: " + e.code().category().name() +
                                      ", message: " + debug_quoted(e.what()) + " }");
}

bool is_quit_key(const term::KeyEvent& key) {
  return key.code.is_char(U'q') && key.modifiers.contains(term::KeyModifiers::CONTROL);
}

void draw_frame(widgets::Terminal& terminal, const App& app, ui::UiState& state) {
  static const Catalog no_catalog;
  const Catalog& catalog = app.catalog ? *app.catalog : no_catalog;
  try {
    terminal.draw([&](widgets::Frame& frame) { ui::draw_ui(state, frame, catalog); });
  } catch (const std::system_error& e) {
    throw terminal_error(e);
  }
}

void run_app(widgets::Terminal& terminal, App& app, ui::UiState& state,
             const EventSource& next_event, const InputWaiting& input_waiting) {
  // A line written to the console while the screen is up stands in the middle of the
  // frame, and only changed cells are redrawn: after one, the whole frame goes out.
  std::uint64_t console_writes = console_write_count();
  // True while drawing would write nothing back into the state: since the last frame,
  // only keys that leave the cursors alone. Only then may a frame be skipped.
  bool settled = false;
  for (;;) {
    if (!settled || !input_waiting()) {
      if (const std::uint64_t now = console_write_count(); now != console_writes) {
        console_writes = now;
        try {
          terminal.clear();
        } catch (const std::system_error& e) {
          throw terminal_error(e);
        }
      }
      draw_frame(terminal, app, state);
      settled = true;
    }
    term::Event event;
    try {
      event = next_event();
    } catch (const std::system_error& e) {
      throw terminal_error(e);
    }
    // At a new size the cursors are kept in view anew.
    if (std::holds_alternative<term::ResizeEvent>(event)) settled = false;
    const auto* key = std::get_if<term::KeyEvent>(&event);
    if (key == nullptr || key->kind == term::KeyEventKind::Release) continue;
    settled = settled && ui::key_keeps_cursors(state, *key);
    ui::handle_key_event(state, *key, app);
    // After the handling: the quitting key first does what it does in the current mode.
    if (is_quit_key(*key)) return;
  }
}

void run_app(widgets::Terminal& terminal, App& app, ui::UiState& state,
             const EventSource& next_event) {
  run_app(terminal, app, state, next_event, [] { return false; });
}

void run_app(widgets::Terminal& terminal, App& app, ui::UiState& state) {
  run_app(
      terminal, app, state, [] { return term::read_event(); }, [] { return term::input_waiting(); });
}

}  // namespace fw
