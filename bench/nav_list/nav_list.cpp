// The cost of a key in the navigation pane as the catalog grows: a cursor key (Schema
// tab, so that no table is read) and a filter keystroke in search mode, each with its
// frame written to a pseudo-terminal. The floor is the same key on a catalog of 100
// relations: per-frame work should not grow with the entries that are not shown.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/app.hpp"
#include "big_catalog.hpp"
#include "platform/widgets/backend.hpp"
#include "platform/widgets/terminal.hpp"
#include "pty_sink.hpp"
#include "ui/draw_ui.hpp"
#include "ui/handle_key_event.hpp"
#include "ui/ui_state.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int KEYS = 600;

struct Figures {
  double p50 = 0, p90 = 0;  // milliseconds per key
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 9 / 10]};
}

fw::term::KeyEvent key(fw::term::KeyCode code) { return fw::term::KeyEvent{code}; }

// Keys pressed in turn, each timed with its frame.
Figures run(int relations, bool filter) {
  bench::PtySink pty;
  fw::App app;
  app.catalog = bench::big_catalog(relations);
  fw::ui::UiState state;
  fw::ui::TableView& view = state.table_view;
  view.set_catalog(*app.catalog);
  view.right_tab = fw::ui::RightTab::Schema;
  view.nav.tables.selected = view.nav.tables.keys.size() / 2;
  fw::widgets::Terminal terminal(
      std::make_unique<fw::widgets::AnsiBackend>(pty.fd(), fw::widgets::Rect{0, 0, 200, 50}));
  auto press = [&](const fw::term::KeyEvent& k) {
    fw::ui::handle_key_event(state, k, app);
    terminal.draw([&](fw::widgets::Frame& f) { fw::ui::draw_ui(state, f, *app.catalog); });
  };
  press(key(fw::term::KeyCode::character(U'/')));
  if (!filter) press(key(fw::term::Key::Esc));
  std::vector<double> ms;
  for (int i = 0; i < KEYS; ++i) {
    // Down and up again, or a letter typed and taken back.
    const fw::term::KeyEvent k =
        filter ? (i % 2 == 0 ? key(fw::term::KeyCode::character(U'1')) : key(fw::term::Key::Backspace))
               : (i % 2 == 0 ? key(fw::term::Key::Down) : key(fw::term::Key::Up));
    const auto start = Clock::now();
    press(k);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return figures(ms);
}

void report(const char* what, bool filter, const char* goal) {
  const Figures small = run(100, filter), big = run(5000, filter);
  std::printf("%-28s %10.3f %10.3f %10.3f %10.3f %7.2fx  %s\n", what, small.p50, small.p90, big.p50,
              big.p90, big.p50 / small.p50, goal);
}

}  // namespace

int main() {
  std::printf("navigation pane, one key and its frame (200x50, into a pseudo-terminal), ms\n");
  std::printf("%-28s %10s %10s %10s %10s %8s  %s\n", "key", "100 p50", "100 p90", "5000 p50",
              "5000 p90", "ratio", "goal");
  report("cursor key (Down/Up)", false, "<=1.25x");
  report("filter keystroke", true, "");
  return 0;
}
