// The catalog load against its floor: one hand-written statement that counts every
// relation and gathers its columns, with its own connection. Both run on loopback and
// through a delaying proxy, for a small and a large catalog; each figure is the median
// of a few runs, the two forms taking turns. Then the memory that the program itself
// holds at rest in each front end once it has loaded 10 and 10,000 tables.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/client.hpp"
#include "delay_proxy.hpp"
#include "resident_memory.hpp"
#include "platform/pg/connection.hpp"
#include "test_server.hpp"
#include "platform/pg/client_environment.hpp"

namespace {

constexpr const char* DATABASE = "fw_bench_catalog";
constexpr const char* MEMORY_DATABASE = "fw_bench_catalog_memory";
constexpr int RUNS = 3;

// Everything the load gathers, in one statement: what the server cannot do faster for
// one client, short of leaving the counts out.
constexpr const char* FLOOR_STATEMENT = R"(
  SELECT t.table_type, t.table_schema, t.table_name,
    (xpath('/row/c/text()', query_to_xml(format('SELECT count(*) AS c FROM %I.%I',
       t.table_schema, t.table_name), false, true, '')))[1]::text::bigint,
    (SELECT string_agg(c.column_name, ',' ORDER BY c.ordinal_position)
       FROM information_schema.columns c
      WHERE c.table_schema = t.table_schema AND c.table_name = t.table_name)
  FROM information_schema.tables t
  WHERE t.table_schema NOT IN ('pg_catalog', 'information_schema')
    AND t.table_type IN ('BASE TABLE', 'VIEW')
  ORDER BY t.table_schema, t.table_name)";

double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Relations from..to-1: with `views`, one in twenty a view, the rest tables of 5 to 20
// columns holding up to 19 rows. Built in chunks so that no transaction holds too many
// locks.
void build_catalog(const fw::ConnectionConfig& cfg, int from, int to, bool views = true) {
  auto conn = fw::open_connection(cfg);
  constexpr int CHUNK = 250;
  for (int start = from; start < to; start += CHUNK) {
    const int end = std::min(to, start + CHUNK);
    conn.execute("DO $$ BEGIN FOR i IN " + std::to_string(start) + ".." + std::to_string(end - 1) +
                 " LOOP IF " + (views ? "i % 20 = 19" : "false") + " THEN"
                 "   EXECUTE format('CREATE VIEW v%s AS SELECT * FROM t%s', i, i - 1);"
                 " ELSE"
                 "   EXECUTE format('CREATE TABLE t%s (id int, %s)', i,"
                 "     (SELECT string_agg('c' || k || ' text', ', ') FROM generate_series(1, 4 + i "
                 "% 16) k));"
                 "   EXECUTE format('INSERT INTO t%s (id) SELECT g FROM generate_series(1, %s) g', "
                 "i, i % 20);"
                 " END IF; END LOOP; END $$");
  }
}

struct Loaded {
  std::vector<std::string> lines;  // "schema.name count col,col,..." in catalog order
};

Loaded by_floor(const fw::ConnectionConfig& cfg) {
  auto conn = fw::open_connection(cfg);
  const fw::pg::Result rows = conn.query(FLOOR_STATEMENT);
  Loaded out;
  for (std::string_view type : {"BASE TABLE", "VIEW"}) {
    for (int r = 0; r < rows.row_count(); ++r) {
      if (rows.text(r, 0) != type) continue;
      out.lines.push_back(std::string(rows.text(r, 1)) + "." + std::string(rows.text(r, 2)) + " " +
                          std::string(rows.text(r, 3)) + " " +
                          (rows.is_null(r, 4) ? "" : std::string(rows.text(r, 4))));
    }
  }
  return out;
}

Loaded by_load(const fw::ConnectionConfig& cfg) {
  fw::App app;
  app.connect(cfg);
  Loaded out;
  for (const auto* list : {&app.catalog->tables, &app.catalog->views}) {
    for (const auto& t : *list) {
      std::string cols;
      for (const auto& c : t.columns) cols += (cols.empty() ? "" : ",") + c;
      out.lines.push_back(fw::table_key(t) + " " + std::to_string(t.row_count.value_or(0)) + " " +
                          cols);
    }
  }
  return out;
}

void report(int relations, const char* path, const char* goal, const fw::ConnectionConfig& cfg) {
  bool same = by_floor(cfg).lines == by_load(cfg).lines;  // also warms the caches
  std::vector<double> floor, load;
  for (int i = 0; i < RUNS; ++i) {
    floor.push_back(seconds([&] { by_floor(cfg); }));
    load.push_back(seconds([&] { by_load(cfg); }));
  }
  const double f = median(floor), l = median(load);
  std::printf("%9d  %-24s %9.3fs %9.3fs %7.2fx  %-7s %s\n", relations, path, f, l, l / f, goal,
              same ? "" : "CATALOG DIFFERS FROM THE FLOOR'S");
}

// The resident size of each front end at rest after loading 10 tables and 10,000:
// the large catalog may cost at most MEMORY_GOAL_MB more than the small one.
void memory_at_rest(const fw::ConnectionConfig& admin) {
  constexpr double MEMORY_GOAL_MB = 25;
  const fw::ConnectionConfig cfg = bench::fresh_database(admin, MEMORY_DATABASE);
  const std::pair<const char*, bench::FrontEnd> front_ends[] = {
      {"terminal", bench::FrontEnd::Terminal}, {"web", bench::FrontEnd::Web}};
  double small[2] = {}, large[2] = {};
  build_catalog(cfg, 0, 10, false);
  for (int i = 0; i < 2; ++i)
    small[i] = bench::resident_mb_at_rest(FW_BINARY_PATH, front_ends[i].second, cfg, 10);
  build_catalog(cfg, 10, 10000, false);
  for (int i = 0; i < 2; ++i)
    large[i] = bench::resident_mb_at_rest(FW_BINARY_PATH, front_ends[i].second, cfg, 10000);
  std::printf("\nmemory at rest after the catalog load (resident size)\n");
  std::printf("%-9s %11s %13s %11s  %s\n", "front end", "10 tables", "10000 tables", "more by",
              "goal");
  for (int i = 0; i < 2; ++i) {
    const double more = large[i] - small[i];
    std::printf("%-9s %8.1f MB %10.1f MB %8.1f MB  <=%.0f MB %s\n", front_ends[i].first, small[i],
                large[i], more, MEMORY_GOAL_MB, more <= MEMORY_GOAL_MB ? "" : "ABOVE THE GOAL");
  }
}

}  // namespace

int main() {
  // As the program does at start: no connection value comes from the environment.
  fw::pg::unset_libpq_environment();
  const fw::ConnectionConfig admin = bench::test_server_config();
  const fw::ConnectionConfig cfg = bench::fresh_database(admin, DATABASE);
  std::printf("catalog load (connect included) against one statement that gathers it all\n");
  std::printf("%9s  %-24s %10s %10s %8s  %s\n", "relations", "path", "floor", "load", "ratio",
              "goal");
  int built = 0;
  for (int relations : {1000, 5000}) {
    build_catalog(cfg, built, relations);
    built = relations;
    report(relations, "loopback", "<=1.00x", cfg);
    for (int ms : {2, 20}) {
      bench::DelayProxy proxy(cfg.port, std::chrono::milliseconds(ms));
      fw::ConnectionConfig via = cfg;
      via.port = proxy.port();
      const std::string label = "proxy " + std::to_string(ms) + " ms round trip";
      report(relations, label.c_str(), ms == 20 ? "<=1.25x" : "", via);
    }
  }
  memory_at_rest(admin);
  auto conn = fw::open_connection(admin);
  conn.execute(std::string("DROP DATABASE IF EXISTS ") + DATABASE + " WITH (FORCE)");
  conn.execute(std::string("DROP DATABASE IF EXISTS ") + MEMORY_DATABASE + " WITH (FORCE)");
  return 0;
}
