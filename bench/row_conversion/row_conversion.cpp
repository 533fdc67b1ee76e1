// Row conversion against the fetch it follows: libpq's time to bring a result over
// loopback, and the time to turn that same result into cells, for a 500-row page of
// mixed types and for a 100,000-row read.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/client.hpp"
#include "app/row_conversion.hpp"
#include "platform/pg/connection.hpp"
#include "test_server.hpp"
#include "platform/pg/client_environment.hpp"

namespace {

constexpr const char* DATABASE = "fw_bench_rows";
constexpr int TABLE_ROWS = 100000;

template <class F>
double seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of `rounds` timings of `f`, each run `reps` times, per run.
template <class F>
double best_per_run(int rounds, int reps, F&& f) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r)
    best = std::min(best, seconds([&] {
                            for (int i = 0; i < reps; ++i) f();
                          }) / reps);
  return best;
}

void report(const char* what, int rows, double fetch, double convert) {
  std::printf(
      "%-16s fetch %9.3f ms (%11.0f rows/s)   convert %9.3f ms (%11.0f rows/s)   "
      "convert/fetch %5.1f%%\n",
      what, fetch * 1e3, rows / fetch, convert * 1e3, rows / convert, 100.0 * convert / fetch);
}

}  // namespace

int main() {
  // As the program does at start: no connection value comes from the environment.
  fw::pg::unset_libpq_environment();
  const fw::ConnectionConfig admin = bench::test_server_config();
  const fw::ConnectionConfig cfg = bench::fresh_database(admin, DATABASE);
  auto conn = fw::open_connection(cfg);
  conn.execute(
      "CREATE TABLE mixed (id int4, big int8, label text, ratio float4, amount float8, "
      "flag bool, data bytea, price numeric, created timestamptz, note varchar(40))");
  conn.execute(
      "INSERT INTO mixed SELECT g, g::int8 * 1000003, 'row ' || g, g / 7.0, "
      "g * 1.000001e-3, g % 3 = 0, decode(md5(g::text), 'hex'), g * 1.25, "
      "timestamptz '2024-01-01' + g * interval '1 minute', "
      "CASE WHEN g % 5 = 0 THEN NULL ELSE 'note ' || g END "
      "FROM generate_series(1, " +
      std::to_string(TABLE_ROWS) + ") g");
  conn.execute("VACUUM ANALYZE mixed");

  struct Case {
    const char* name;
    std::string sql;
    int rounds, reps;
  };
  const std::vector<Case> cases = {
      {"500-row page", "SELECT * FROM mixed LIMIT 500 OFFSET 1000", 5, 200},
      {"100,000 rows", "SELECT * FROM mixed", 5, 3},
  };
  for (const Case& c : cases) {
    const fw::pg::Result result = conn.query(c.sql);
    const double fetch = best_per_run(c.rounds, c.reps, [&] { conn.query(c.sql); });
    // Converted results are kept until after the timing, as callers keep them; freeing
    // them is timed on its own.
    double convert = 1e300, release = 1e300;
    for (int r = 0; r < c.rounds; ++r) {
      std::vector<fw::QueryResult> kept;
      kept.reserve(static_cast<std::size_t>(c.reps));
      convert = std::min(convert, seconds([&] {
                                    for (int i = 0; i < c.reps; ++i)
                                      kept.push_back(fw::to_query_result(result));
                                  }) / c.reps);
      release = std::min(release, seconds([&] { kept.clear(); }) / c.reps);
    }
    report(c.name, result.row_count(), fetch, convert);
    std::printf("%-16s freeing the cells %9.3f ms\n", "", release * 1e3);
  }

  // The whole read as the front ends see it: connect, log in, fetch, convert, close.
  fw::App app;
  app.connect(cfg);
  const fw::Table* mixed = app.find_table("public", "mixed");
  const double page = best_per_run(5, 50, [&] { app.fetch_page(*mixed, 1000, 500); });
  std::printf("fetch_page(500) end to end, new connection each: %.3f ms\n", page * 1e3);
  return 0;
}
