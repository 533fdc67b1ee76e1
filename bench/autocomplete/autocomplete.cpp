// update_suggestions runs on every keystroke in the editor; it has to stay far below a
// frame (goal: under 2 ms) on a catalog of 2,000 tables with 20 columns each.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/table_view/autocomplete.hpp"
#include "ui/table_view/table_view.hpp"

namespace {

fw::ui::TableView big_view() {
  fw::Catalog catalog;
  for (int t = 0; t < 2000; ++t) {
    fw::Table table;
    table.schema = t % 4 == 0 ? "sales" : "public";
    table.name = "table_" + std::to_string(t);
    table.row_count = t;
    for (int c = 0; c < 20; ++c) {
      // A few names recur in every table (id, created_at, ...), as real schemas do.
      table.columns.push_back(c < 4 ? std::string(c == 0 ? "id" : c == 1 ? "created_at" : c == 2 ? "name" : "code")
                                    : "col_" + std::to_string(c) + "_" + std::to_string(t));
    }
    (t % 10 == 0 ? catalog.views : catalog.tables).push_back(std::move(table));
  }
  fw::ui::TableView view;
  view.set_catalog(catalog);
  return view;
}

// Queries whose trailing words match little, a keyword, many tables, or every table's
// columns (the dedup-heavy case).
void BM_UpdateSuggestions(benchmark::State& state, const char* query) {
  auto view = big_view();
  view.query = query;
  std::size_t found = 0;
  for (auto _ : state) {
    fw::ui::update_suggestions(view);
    found = view.suggestions.size();
    benchmark::DoNotOptimize(view.suggestions.data());
  }
  state.counters["suggestions"] = static_cast<double>(found);
}

BENCHMARK_CAPTURE(BM_UpdateSuggestions, no_match, "select * from zzz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdateSuggestions, keyword, "sel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdateSuggestions, tables, "select * from pub")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdateSuggestions, shared_columns, "where c")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdateSuggestions, every_column, "where col")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdateSuggestions, one_letter, "a")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
