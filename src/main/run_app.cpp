#include "main/run_app.hpp"

#include <cstdint>
#include <system_error>

#include "app/app.hpp"
#include "app/console_text.hpp"
#include "platform/term/event_reader.hpp"
#include "platform/term/signals.hpp"
#include "ui/draw_ui.hpp"
#include "ui/handle_key_event.hpp"

namespace fw {

namespace {

const Catalog& catalog_of(const App& app) {
  static const Catalog no_catalog;
  return app.catalog ? *app.catalog : no_catalog;
}

// What a frame would keep in the state (cursors in range and in view), without drawing
// it: the frame is left out because more input waits.
void settle_unseen(widgets::Terminal& terminal, const App& app, ui::UiState& state) {
  try {
    terminal.draw_unseen(
        [&](widgets::Frame& frame) { ui::draw_ui(state, frame, catalog_of(app)); });
  } catch (const std::system_error& e) {
    throw terminal_error(e);
  }
}

}  // namespace

EventSource terminal_events(widgets::Terminal& screen) {
  return EventSource{[&screen] {
                       term::Event event = term::read_event();
                       // Stopped and continued: the screen was the shell's meanwhile, so
                       // the frame that this event causes is drawn whole.
                       if (term::take_continued()) screen.forget_screen();
                       return event;
                     },
                     [] { return term::input_waiting(); }};
}

AppError terminal_error(const std::system_error& e) {
  return AppError::wrap(e.what(), "Os { code: " + std::to_string(e.code().value()) +
                                      ", kind: " + e.code().category().name() +
                                      ", message: " + debug_quoted(e.what()) + " }");
}

bool is_quit_key(const term::KeyEvent& key) {
  return key.code.is_char(U'q') && key.modifiers.contains(term::KeyModifiers::CONTROL);
}

void draw_frame(widgets::Terminal& terminal, const App& app, ui::UiState& state) {
  try {
    terminal.draw([&](widgets::Frame& frame) { ui::draw_ui(state, frame, catalog_of(app)); });
  } catch (const std::system_error& e) {
    throw terminal_error(e);
  }
}

void run_app(widgets::Terminal& terminal, App& app, ui::UiState& state, const EventSource& events) {
  // A line written to the console while the screen is up stands in the middle of the
  // frame, and only changed cells are redrawn: after one, the whole frame goes out.
  std::uint64_t console_writes = console_write_count();
  // True while drawing would write nothing back into the state: since the last frame,
  // drawn or not, only events that leave the cursors alone.
  bool settled = false;
  for (;;) {
    if (!events.waiting()) {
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
    } else if (!settled) {
      settle_unseen(terminal, app, state);
      settled = true;
    }
    term::Event event;
    try {
      event = events.next();
    } catch (const std::system_error& e) {
      throw terminal_error(e);
    }
    // At a new size the cursors are kept in view anew.
    if (std::holds_alternative<term::ResizeEvent>(event)) settled = false;
    if (const auto* paste = std::get_if<term::PasteEvent>(&event)) {
      settled = settled && ui::paste_keeps_cursors(state);
      ui::handle_paste_event(state, paste->text, app);
      continue;
    }
    const auto* key = std::get_if<term::KeyEvent>(&event);
    if (key == nullptr || key->kind == term::KeyEventKind::Release) continue;
    settled = settled && ui::key_keeps_cursors(state, *key);
    ui::handle_key_event(state, *key, app);
    // After the handling: the quitting key first does what it does in the current mode.
    if (is_quit_key(*key)) return;
  }
}

}  // namespace fw
