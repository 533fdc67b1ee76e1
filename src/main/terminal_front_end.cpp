#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "app/app.hpp"
#include "main/main_task.hpp"
#include "main/panic_hook.hpp"
#include "main/run_app.hpp"
#include "platform/term/control.hpp"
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

}  // namespace

void run_terminal_front_end(ConnectionConfig config) {
  // Released in reverse: the terminal object, then the UI state (and its clipboard), then the App.
  App app;
  ui::UiState state{ui::TableView::create(), false};

  // Nothing touches the terminal before the catalog is in: a failure leaves it as it was.
  app.connect(std::move(config));
  state.table_view.set_catalog(*app.catalog);

  terminal_step([] { term::enable_raw_mode(); });
  install_panic_hook();
  terminal_step([] {
    term::enter_alternate_screen(stderr);
    term::enable_mouse_capture(stderr);
    term::flush(stderr);
  });
  // The whole UI goes to standard error, so standard output can be redirected.
  std::unique_ptr<widgets::Terminal> terminal;
  terminal_step([&] { terminal = std::make_unique<widgets::Terminal>(std::make_unique<widgets::AnsiBackend>(stderr)); });

  std::optional<AppError> loop_error;
  try {
    run_app(*terminal, app, state);
  } catch (AppError& e) {
    loop_error = std::move(e);
  }

  terminal_step([] { term::disable_raw_mode(); });
  terminal_step([&] {
    terminal->backend().flush();
    term::leave_alternate_screen(stderr);
    term::disable_mouse_capture(stderr);
    term::flush(stderr);
  });
  terminal_step([&] { terminal->show_cursor(); });

  // On the normal screen now, where it stays after the program has ended.
  if (loop_error) {
    std::fprintf(stderr, "%s\n", loop_error->display_text().c_str());
    std::fflush(stderr);
  }
}

}  // namespace fw
