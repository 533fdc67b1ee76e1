#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/app.hpp"
#include "app/console_text.hpp"
#include "main/main_task.hpp"
#include "main/panic_hook.hpp"
#include "main/process_main.hpp"
#include "main/run_app.hpp"
#include "platform/term/control.hpp"
#include "platform/term/signals.hpp"
#include "platform/runtime/memory.hpp"
#include "platform/widgets/backend.hpp"
#include "platform/widgets/terminal.hpp"
#include "ui/ui_state.hpp"

namespace fw {

namespace {

// Runs one terminal step, reporting its system error as an AppError.
template <class F>
void terminal_step(F&& step) {
  try {
    step();
  } catch (const std::system_error& e) {
    throw terminal_error(e);
  }
}

// What a signal's handler writes to give the screen back, as a normal quit leaves it:
// attributes reset (a frame may have been cut short), normal screen, no mouse
// reporting, pastes as typed keys, cursor shown.
std::string signal_leave_sequence() {
  std::string out = "\x1b[0m";  // SGR 0: default attributes and colours
  out += term::LEAVE_ALTERNATE_SCREEN;
  out += term::DISABLE_MOUSE_CAPTURE;
  out += term::DISABLE_BRACKETED_PASTE;
  out += term::SHOW_CURSOR;
  return out;
}

// What the handler of a continue writes to take the screen again; the next frame is
// then drawn whole.
std::string signal_enter_sequence() {
  std::string out(term::ENTER_ALTERNATE_SCREEN);
  out += term::ENABLE_MOUSE_CAPTURE;
  out += term::ENABLE_BRACKETED_PASTE;
  return out;
}

// Bracketed paste is switched off however the front end leaves once it is on, a failed
// start included: a shell that gets the terminal with it on reads every paste wrapped
// in markers it does not know.
struct BracketedPasteGuard {
  bool on = false;
  void off() {
    term::disable_bracketed_paste(stderr);
    term::flush(stderr);
    on = false;
  }
  ~BracketedPasteGuard() {
    if (!on) return;
    try {
      off();
    } catch (const std::system_error&) {
      // Nothing more can be done on the way out.
    }
  }
};

// The signal handlers let go of the terminal however the front end leaves.
struct SignalHoldGuard {
  ~SignalHoldGuard() { term::release_terminal_for_signals(); }
};

}  // namespace

void run_terminal_front_end(ConnectionConfig config) {
  // Released in reverse: the terminal object, then the UI state (and its clipboard), then the App.
  App app;
  ui::UiState state{ui::TableView::create(), false};

  // Nothing touches the terminal before the catalog is in: a failure leaves it as it was.
  app.connect(std::move(config));
  state.table_view.set_catalog(*app.catalog);
  // The lists and the completion index are built from the catalog: what their building
  // freed goes back to the system, as the load's own memory did.
  runtime::trim_heaps();

  terminal_step([] { term::enable_raw_mode(); });
  // From here on SIGTERM, SIGHUP, SIGINT and SIGQUIT give the terminal back before the
  // process ends, and SIGTSTP before it stops; Ctrl+C, Ctrl+Z and Ctrl+\ are keys in raw
  // mode, so these come from elsewhere.
  SignalHoldGuard signal_guard;
  terminal_step([] {
    term::hold_terminal_for_signals(STDERR_FILENO, signal_leave_sequence(),
                                    signal_enter_sequence());
  });
  install_panic_hook();
  BracketedPasteGuard bracketed_paste;
  terminal_step([&] {
    term::enter_alternate_screen(stderr);
    term::enable_mouse_capture(stderr);
    bracketed_paste.on = true;
    term::enable_bracketed_paste(stderr);
    term::flush(stderr);
  });
  // The whole UI goes to standard error, so standard output can be redirected.
  std::unique_ptr<widgets::Terminal> terminal;
  terminal_step([&] {
    terminal = std::make_unique<widgets::Terminal>(std::make_unique<widgets::AnsiBackend>(stderr));
  });

  std::optional<AppError> loop_error;
  try {
    run_app(*terminal, app, state, terminal_events(*terminal));
  } catch (AppError& e) {
    loop_error = std::move(e);
  }

  term::stop_taking_terminal_on_continue();
  terminal_step([] { term::disable_raw_mode(); });
  terminal_step([&] {
    terminal->backend().flush();
    term::leave_alternate_screen(stderr);
    term::disable_mouse_capture(stderr);
    bracketed_paste.off();
  });
  terminal_step([&] { terminal->show_cursor(); });

  // On the normal screen now, where it stays after the program has ended.
  if (loop_error) {
    write_console(stderr, loop_error->display_text() + "\n");
    throw ExitStatus(1);
  }
}

}  // namespace fw
