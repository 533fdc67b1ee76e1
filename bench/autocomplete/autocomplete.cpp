// Completion on a large catalog (5,250 relations, about 65,000 columns), one key at a
// time as the editor sees it while queries are typed: the suggestion update alone, and
// the whole key (handling and a frame). The floor is copying the finished suggestion
// list, which any way of computing it has to hand over.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "big_catalog.hpp"
#include "platform/widgets/backend.hpp"
#include "platform/widgets/terminal.hpp"
#include "ui/draw_ui.hpp"
#include "ui/handle_key_event.hpp"
#include "ui/table_view/autocomplete.hpp"
#include "ui/ui_state.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// What a user types, every prefix a keystroke.
const char* const QUERIES[] = {
    "select id, name, created_at from public.table_42 where status = 'open' and amount_6 > 10 "
    "order by created_at desc",
    "SELECT c.code, count(*) FROM sales.table_8 c GROUP BY c.code HAVING count(*) > 1",
    "update public.table_7 set updated_at = now(), note_9 = null where id = 3 returning total_12",
    "insert into sales.table_1024 (customer_id_7, quantity_10, price_8) values (1, 2, 3)",
    "with t as (select order_id_16, sum(price_14) from public.table_3001 group by 1) select * from "
    "t",
};

struct Spread {
  double p50 = 0, p90 = 0, max = 0;  // milliseconds
};

Spread spread(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

double ms_of(const std::function<void()>& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* what, const Spread& s, const char* goal) {
  std::printf("%-44s %8.3f %8.3f %8.3f  %s\n", what, s.p50, s.p90, s.max, goal);
}

}  // namespace

int main() {
  fw::App app;
  app.catalog = bench::big_catalog(5250);
  std::size_t columns = 0;
  for (const auto& t : app.catalog->tables) columns += t.columns.size();
  for (const auto& t : app.catalog->views) columns += t.columns.size();

  fw::ui::UiState state;
  fw::ui::TableView& view = state.table_view;
  view.set_catalog(*app.catalog);
  view.right_tab = fw::ui::RightTab::Query;

  fw::widgets::Terminal terminal(std::make_unique<fw::widgets::TestBackend>(200, 50));
  auto frame = [&] {
    terminal.draw([&](fw::widgets::Frame& f) { fw::ui::draw_ui(state, f, *app.catalog); });
  };
  frame();

  std::vector<double> update, copy, key, redraw;
  std::size_t keys = 0, suggested = 0;
  for (int round = 0; round < 3; ++round) {
    for (const char* query : QUERIES) {
      view.editor.query.clear();
      for (const char* p = query; *p != '\0'; ++p) {
        // The suggestion update alone, then the same list copied (the floor).
        view.editor.query.push_back(*p);
        update.push_back(ms_of([&] { fw::ui::update_suggestions(view); }));
        copy.push_back(ms_of([&] {
          std::vector<std::string> list = view.editor.suggestions;
          asm volatile("" : : "r"(list.data()) : "memory");
        }));
        suggested += view.editor.suggestions.size();
        // The whole key through the editor, with its frame.
        view.editor.query.pop_back();
        const fw::term::KeyEvent event{fw::term::KeyCode::character(static_cast<unsigned char>(*p))};
        key.push_back(ms_of([&] {
          fw::ui::handle_key_event(state, event, app);
          frame();
        }));
        redraw.push_back(ms_of(frame));
        ++keys;
      }
    }
  }
  std::printf(
      "completion on %zu relations, %zu columns: %zu keys, %.0f suggestions per key on average\n",
      app.catalog->tables.size() + app.catalog->views.size(), columns, keys,
      static_cast<double>(suggested) / static_cast<double>(keys));
  std::printf("%-44s %8s %8s %8s  %s\n", "per key (ms)", "p50", "p90", "max", "goal");
  print("suggestion update", spread(update), "p90 < 2 ms");
  print("whole key: handling and frame", spread(key), "p90 < 2 ms");
  print("the same frame drawn again", spread(redraw), "");
  print("floor: copying the finished list", spread(copy), "");
  return 0;
}
