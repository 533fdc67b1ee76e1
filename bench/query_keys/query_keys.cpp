// Keys in the Query tab whose cost must not grow with what the tab holds: a key with a
// result of 1,000,000 rows on screen against the same key with 10 rows, and a key in an
// editor holding 1 MB against one holding 1 KB. Each key goes from its bytes through the
// decoder, the handling and the whole frame, written to a pseudo-terminal through the
// real escape-sequence backend. The two sides of each pair are measured in turns, so
// that a busy machine slows both alike; the figure is the median of the turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "platform/term/key_decoder.hpp"
#include "platform/widgets/backend.hpp"
#include "platform/widgets/terminal.hpp"
#include "pty_sink.hpp"
#include "ui/draw_ui.hpp"
#include "ui/handle_key_event.hpp"

namespace {

constexpr fw::widgets::Rect SCREEN{0, 0, 200, 50};
constexpr int KEYS_PER_TURN = 200;
constexpr int TURNS = 15;

struct Fixture {
  bench::PtySink& sink;
  std::unique_ptr<fw::widgets::Terminal> terminal;
  fw::App app;
  fw::ui::UiState state;
  fw::term::KeyDecoder decoder;

  explicit Fixture(bench::PtySink& s) : sink(s) {
    terminal = std::make_unique<fw::widgets::Terminal>(
        std::make_unique<fw::widgets::AnsiBackend>(sink.fd(), SCREEN));
    fw::Catalog catalog;
    catalog.host = "localhost";
    catalog.database = "bench";
    for (int t = 0; t < 50; ++t)
      catalog.tables.push_back(fw::Table{"table_" + std::to_string(t), "public", "", 100000,
                                         {"id", "name", "email"}});
    app.catalog = catalog;
    state.table_view.set_catalog(*app.catalog);
    state.table_view.right_tab = fw::ui::RightTab::Query;
  }

  void draw() {
    terminal->draw([&](fw::widgets::Frame& f) { fw::ui::draw_ui(state, f, *app.catalog); });
  }

  void press(const char* bytes) {
    decoder.feed(bytes);
    const auto event = decoder.next(false);
    fw::ui::handle_key_event(state, std::get<fw::term::KeyEvent>(*event), app);
    draw();
  }

  // Microseconds per key over one turn: "x" typed and taken back, so every key changes
  // the editor and the text is the same after each pair.
  double turn() {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < KEYS_PER_TURN / 2; ++k) {
      press("x");
      press("\x7f");
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
               .count() /
           KEYS_PER_TURN;
  }
};

// One result set of `rows` rows; the longest values are in the first rows, so both sizes
// give the grid the same column widths.
std::vector<fw::QueryResult> result_of(std::size_t rows) {
  fw::QueryResult set;
  set.columns = {"id", "name", "email"};
  set.rows.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r + 1);
    set.rows.push_back({fw::CellValue::text(n), fw::CellValue::text("user " + n),
                        fw::CellValue::text(r == 0 ? "someone.with.a.long.address@example.com"
                                                   : "user" + n + "@example.com")});
  }
  return {std::move(set)};
}

// A script of short statements, about `bytes` long.
std::string script_of(std::size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; ++i)
    s += "select id, name from table_" + std::to_string(i % 50) + " where id = 1;\n";
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Pair {
  const char* what;
  const char* base_label;
  const char* big_label;
  double goal;
};

// Measures both fixtures in turns and prints their figures and the ratio; false when
// the ratio is above the goal.
bool compare(const Pair& p, Fixture& base, Fixture& big) {
  base.draw();
  big.draw();
  std::vector<double> base_times, big_times;
  for (int t = 0; t < TURNS; ++t) {
    base_times.push_back(base.turn());
    big_times.push_back(big.turn());
  }
  const double b = median(base_times), g = median(big_times);
  const double ratio = g / b;
  std::printf("%s\n  %-22s %10.1f us/key\n  %-22s %10.1f us/key   %.2fx (goal: at most %.2fx)\n",
              p.what, p.base_label, b, p.big_label, g, ratio, p.goal);
  if (ratio > p.goal) std::printf("  above the goal\n");
  return ratio <= p.goal;
}

}  // namespace

int main() {
  bench::PtySink sink;
  std::printf("keys in the Query tab, %ux%u screen, median of %d turns of %d keys\n",
              unsigned(SCREEN.width), unsigned(SCREEN.height), TURNS, KEYS_PER_TURN);
  bool ok = true;
  {
    Fixture small(sink), large(sink);
    small.state.table_view.outcome.set_results(result_of(10));
    large.state.table_view.outcome.set_results(result_of(1'000'000));
    ok = compare({"a key with a result on screen", "10 rows", "1,000,000 rows", 1.25}, small,
                 large) &&
         ok;
  }
  {
    Fixture small(sink), large(sink);
    small.state.table_view.editor.query = script_of(1'000);
    large.state.table_view.editor.query = script_of(1'000'000);
    ok = compare({"a key in the editor", "1 KB of text", "1 MB of text", 2.0}, small, large) && ok;
  }
  return ok ? 0 : 1;
}
