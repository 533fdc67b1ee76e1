// The web server of the real program against floors and peers measured in the same run:
// a 500-row data page against a fresh libpq connection running the same query; the
// static page, /api/info, the schema route and /api/tables (at three catalog sizes)
// under wrk against a minimal loop serving the same bytes; a large result through
// /api/query and through the data route against psql -At (time, and the server's peak
// memory against the reply's size); the resident size after three large replies in a
// row; and the three exports of a large table against COPY ... TO STDOUT through libpq
// (time, time to the first byte, and the server's peak memory).
//
// The large results have FW_BENCH_API_ROWS rows (default 1,000,000), the exports
// FW_BENCH_API_EXPORT_ROWS (default 5,000,000).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <libpq-fe.h>

#include "app/app.hpp"
#include "floor_server.hpp"
#include "probes.hpp"
#include "test_server.hpp"
#include "platform/pg/client_environment.hpp"

namespace {

constexpr const char* DATABASE = "fw_bench_api";

std::string conninfo(const std::string& database) {
  const fw::ConnectionConfig c = bench::test_server_config();
  return "host=" + c.host + " port=" + std::to_string(c.port) + " dbname=" + database +
         " user=" + c.user + " password=" + c.password;
}

void admin(const std::string& database, const std::string& sql) {
  PGconn* c = PQconnectdb(conninfo(database).c_str());
  PGresult* r = PQexec(c, sql.c_str());
  if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "setup failed: %s", PQerrorMessage(c));
    std::exit(1);
  }
  PQclear(r);
  PQfinish(c);
}

void recreate_database(const std::string& name) {
  const std::string admin_db = bench::test_server_config().database;
  admin(admin_db, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
  admin(admin_db, "CREATE DATABASE " + name);
}

void drop_database(const std::string& name) {
  admin(bench::test_server_config().database, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool all_met = true;
const char* verdict(bool ok) {
  all_met = all_met && ok;
  return ok ? "met" : "NOT met";
}

std::string url(std::uint16_t port, const std::string& target) {
  return "http://127.0.0.1:" + std::to_string(port) + target;
}

// The route's requests per second against the floor serving the very bytes it answers,
// measured in turns so that the load of the machine falls on both alike; the ratio of
// times is the median of the turns, with their range.
void against_floor(const char* label, std::uint16_t port, const std::string& target,
                   const char* content_type, double goal) {
  constexpr int TURNS = 3;
  const std::string body = bench::get_ok(port, target);
  bench::FloorServer floor(body, content_type);
  std::vector<double> route, bytes, ratios;
  for (int turn = 0; turn < TURNS; ++turn) {
    route.push_back(bench::wrk_rps(url(port, target)));
    bytes.push_back(bench::wrk_rps(url(floor.port(), "/")));
    ratios.push_back(bytes.back() / route.back());
  }
  const double ratio = median(ratios);
  std::printf(
      "  %-28s %8.0f requests/s, floor %8.0f (%7zu bytes): %.2fx the floor's time, turns "
      "%.2f-%.2fx (goal %.1fx, %s)\n",
      label, median(route), median(bytes), body.size(), ratio,
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()), goal, verdict(ratio <= goal));
}

// The libpq baseline of one data page: a fresh connection, the same statement through
// the extended protocol, every value touched.
void libpq_page(const std::string& info, const char* sql) {
  PGconn* c = PQconnectdb(info.c_str());
  PGresult* r = PQexecParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
  std::size_t bytes = 0;
  for (int row = 0; row < PQntuples(r); ++row)
    for (int col = 0; col < PQnfields(r); ++col)
      bytes += std::string(PQgetvalue(r, row, col)).size();
  if (PQntuples(r) != 500 || bytes == 0) std::fprintf(stderr, "baseline read no page\n");
  PQclear(r);
  PQfinish(c);
}

struct LargeReply {
  double seconds = 0;
  double growth_mb = 0;
  std::size_t bytes = 0;
};

// One large reply; the server's peak resident size above what it held before.
LargeReply large_reply(const bench::ServerProcess& server,
                       const std::function<bench::LargeBody()>& request) {
  bench::reset_peak(server.pid);
  const long before = bench::proc_kb(server.pid, "VmRSS");
  bench::LargeBody reply;
  LargeReply out;
  out.seconds = bench::seconds_of([&] { reply = request(); });
  if (reply.status != 200) {
    std::fprintf(stderr, "large reply: status %u %s\n", reply.status, reply.body.c_str());
    std::exit(1);
  }
  out.growth_mb = (bench::proc_kb(server.pid, "VmHWM") - before) / 1e3;
  out.bytes = reply.size;
  return out;
}

void report_large(const char* label, const LargeReply& r, double psql_s) {
  const double mb = r.bytes / 1e6;
  std::printf("%s, %.1f MB reply\n", label, mb);
  std::printf("  route %.2f s, psql -At %.2f s: %.2fx (goal 1.5x, %s)\n", r.seconds, psql_s,
              r.seconds / psql_s, verdict(r.seconds / psql_s <= 1.5));
  std::printf("  server peak memory %.1f MB above its size before: %.2fx the reply (goal 3x, %s)\n",
              r.growth_mb, r.growth_mb / mb, verdict(r.growth_mb <= 3 * mb));
}

// The resident size after each of three large replies in a row.
void memory_given_back(const char* label, const bench::ServerProcess& server,
                       const std::function<bench::LargeBody()>& request) {
  std::vector<double> rss;
  for (int i = 0; i < 3; ++i) {
    if (request().status != 200) std::fprintf(stderr, "%s: failed\n", label);
    // The reply is freed once its last byte is written, a moment after the client has it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rss.push_back(bench::proc_kb(server.pid, "VmRSS") / 1e3);
  }
  std::printf("  %-26s %7.1f -> %7.1f -> %7.1f MB: %.2fx the first (goal 1.25x, %s)\n", label,
              rss[0], rss[1], rss[2], rss[2] / rss[0], verdict(rss[2] <= 1.25 * rss[0]));
}

// A database of `tables` tables and `views` views, and the program's /api/tables on it
// against the floor.
void catalog_size(int tables, int views) {
  const std::string db = "fw_bench_api_catalog";
  recreate_database(db);
  admin(
      db,
      "DO $$ BEGIN FOR i IN 1.." + std::to_string(tables) +
          " LOOP EXECUTE format('CREATE TABLE t_%s (id int, name text, at timestamptz)', i); END "
          "LOOP;"
          " FOR i IN 1.." +
          std::to_string(views) +
          " LOOP EXECUTE format('CREATE VIEW v_%s AS SELECT * FROM t_%s', i, i); END LOOP; END $$");
  bench::ServerProcess server = bench::start_server(FW_BINARY_PATH, db);
  const std::string label = "/api/tables, " + std::to_string(tables + views) + " relations";
  against_floor(label.c_str(), server.port, "/api/tables", "application/json", 2.0);
  bench::stop_server(server);
  drop_database(db);
}

// COPY of the table through libpq, its data read and thrown away: the floor of an export.
double copy_seconds(const std::string& info, const char* sql, std::size_t& bytes) {
  return bench::best_seconds_of(3, [&] {
    PGconn* c = PQconnectdb(info.c_str());
    PGresult* r = PQexec(c, sql);
    if (PQresultStatus(r) != PGRES_COPY_OUT)
      std::fprintf(stderr, "COPY failed: %s", PQerrorMessage(c));
    PQclear(r);
    bytes = 0;
    char* data = nullptr;
    for (int n; (n = PQgetCopyData(c, &data, 0)) > 0;) {
      bytes += static_cast<std::size_t>(n);
      PQfreemem(data);
    }
    while ((r = PQgetResult(c)) != nullptr) PQclear(r);
    PQfinish(c);
  });
}

void exports_against_copy(const bench::ServerProcess& server, const std::string& info) {
  std::size_t copy_bytes = 0;
  const double copy_s =
      copy_seconds(info, "COPY public.export_rows TO STDOUT (FORMAT csv, HEADER)", copy_bytes);
  const char* rows_env = std::getenv("FW_BENCH_API_EXPORT_ROWS");
  std::printf(
      "exports of %s rows (best of 2 runs, largest peak), COPY ... TO STDOUT (FORMAT csv) "
      "through libpq %.2f s for %.1f MB\n",
      rows_env != nullptr ? rows_env : "5000000", copy_s, copy_bytes / 1e6);
  struct Goal {
    const char* format;
    double ratio;
  };
  for (const Goal goal : {Goal{"csv", 1.1}, Goal{"json", 1.5}, Goal{"sql", 1.5}}) {
    const std::string target = std::string("/api/table/public/export_rows/export/") + goal.format +
                               "?limit=18446744073709551615";
    double best_s = 0, first_s = 0, growth_mb = 0;
    std::size_t bytes = 0;
    for (int run = 0; run < 2; ++run) {
      bench::reset_peak(server.pid);
      const long before = bench::proc_kb(server.pid, "VmRSS");
      bench::LargeBody reply;
      const double s =
          bench::seconds_of([&] { reply = bench::http_get_large(server.port, target); });
      if (reply.status != 200 || !reply.complete) {
        std::fprintf(stderr, "%s export: status %u, %s\n", goal.format, reply.status,
                     reply.complete ? "complete" : "cut short");
        std::exit(1);
      }
      growth_mb = std::max(growth_mb, (bench::proc_kb(server.pid, "VmHWM") - before) / 1024.0);
      if (run == 0 || s < best_s) best_s = s, first_s = reply.first_byte_seconds;
      bytes = reply.size;
    }
    std::printf(
        "  %-4s %7.1f MB: %.2f s, %.2fx COPY (goal %.1fx, %s); first byte %.3f s (goal 0.2 s, %s);"
        " peak memory +%.1f MiB (goal 64 MiB, %s)\n",
        goal.format, bytes / 1e6, best_s, best_s / copy_s, goal.ratio,
        verdict(best_s / copy_s <= goal.ratio), first_s, verdict(first_s <= 0.2), growth_mb,
        verdict(growth_mb <= 64));
  }
}

}  // namespace

int main() {
  // As the program does at start: no connection value comes from the environment.
  fw::pg::unset_libpq_environment();
  const char* rows_env = std::getenv("FW_BENCH_API_ROWS");
  const long big_rows = rows_env != nullptr ? std::atol(rows_env) : 1000000;
  const std::string big_n = std::to_string(big_rows);
  const char* export_env = std::getenv("FW_BENCH_API_EXPORT_ROWS");
  const std::string export_n = export_env != nullptr ? export_env : "5000000";
  recreate_database(DATABASE);
  admin(DATABASE,
        "CREATE TABLE page_rows AS SELECT g AS id, 'name ' || g AS name, g * 0.5::float8 AS amount,"
        " g % 2 = 0 AS flag FROM generate_series(1, 10000) g;"
        "CREATE TABLE big AS SELECT g AS id, md5(g::text) AS label, g * 0.25::float8 AS amount,"
        " now()::text AS at, g % 3 = 0 AS flag, 'note ' || repeat('x', g % 40) AS note"
        " FROM generate_series(1, " +
            big_n +
            ") g;"
            "CREATE TABLE export_rows AS SELECT g AS id, md5(g::text) AS label, g * 0.25::float8 "
            "AS amount,"
            " now()::text AS at, g % 3 = 0 AS flag, 'note ' || repeat('x', g % 40) AS note"
            " FROM generate_series(1, " +
            export_n +
            ") g;"
            "ANALYZE");

  bench::ServerProcess server = bench::start_server(FW_BINARY_PATH, DATABASE);
  const std::uint16_t port = server.port;
  const std::string info = conninfo(DATABASE);

  // 1. One 500-row page.
  constexpr int PAGES = 40;
  const char* page_sql = "SELECT * FROM \"public\".\"page_rows\" LIMIT 500 OFFSET 0";
  bench::get_ok(port, "/api/table/public/page_rows/data");
  libpq_page(info, page_sql);
  std::vector<double> route, direct;
  for (int i = 0; i < PAGES; ++i) {
    route.push_back(
        bench::seconds_of([&] { bench::get_ok(port, "/api/table/public/page_rows/data"); }));
    direct.push_back(bench::seconds_of([&] { libpq_page(info, page_sql); }));
  }
  // The App's own read of the same page, in this process: what the route adds on top of it.
  fw::ConnectionConfig config = bench::test_server_config();
  config.database = DATABASE;
  fw::App app;
  app.connect(config);
  const fw::Table* page_table = app.find_table("public", "page_rows");
  std::vector<double> app_read;
  for (int i = 0; i < PAGES; ++i) {
    app_read.push_back(bench::seconds_of([&] { app.fetch_page(*page_table, 0, 500); }));
  }
  const double r = median(route), d = median(direct), a = median(app_read);
  std::printf("data page of 500 rows (median of %d)\n", PAGES);
  std::printf("  route %.2f ms, fresh libpq connection and query %.2f ms: %.2fx (goal 1.25x, %s)\n",
              r * 1e3, d * 1e3, r / d, verdict(r / d <= 1.25));
  std::printf("  of which the App's read (connection, session settings, query, cells) %.2f ms\n",
              a * 1e3);

  // 2. Small replies under wrk against the floor.
  std::printf(
      "wrk, 2 threads, 32 connections, 3 s, against a minimal loop serving the same bytes\n");
  against_floor("static page", port, "/", "text/html; charset=utf-8", 1.5);
  against_floor("/api/info", port, "/api/info", "application/json", 1.5);
  against_floor("schema route", port, "/api/table/public/big/schema", "application/json", 2.0);
  for (const auto& [tables, views] :
       {std::pair{100, 5}, std::pair{1000, 50}, std::pair{5000, 250}}) {
    catalog_size(tables, views);
  }

  // 3. Large results: the whole table through the statement route and the data route.
  const std::string query_body = R"({"sql":"SELECT * FROM big"})";
  const auto query = [&] { return bench::http_post_json_large(port, "/api/query", query_body); };
  const std::string data_target = "/api/table/public/big/data?limit=" + big_n;
  const auto data = [&] { return bench::http_get_large(port, data_target); };
  const double psql_s = std::min(bench::psql_seconds(DATABASE, "SELECT * FROM big"),
                                 std::min(bench::psql_seconds(DATABASE, "SELECT * FROM big"),
                                          bench::psql_seconds(DATABASE, "SELECT * FROM big")));
  LargeReply best_query = large_reply(server, query);
  LargeReply best_data = large_reply(server, data);
  for (int i = 0; i < 2; ++i) {
    const LargeReply q = large_reply(server, query), p = large_reply(server, data);
    if (q.seconds < best_query.seconds) best_query.seconds = q.seconds;
    if (p.seconds < best_data.seconds) best_data.seconds = p.seconds;
    best_query.growth_mb = std::max(best_query.growth_mb, q.growth_mb);
    best_data.growth_mb = std::max(best_data.growth_mb, p.growth_mb);
  }
  const std::string rows_label =
      big_n + "-row select * through /api/query (best of 3 runs, largest peak)";
  report_large(rows_label.c_str(), best_query, psql_s);
  const std::string data_label =
      big_n + "-row page of the data route (best of 3 runs, largest peak)";
  report_large(data_label.c_str(), best_data, psql_s);

  // 4. Memory given back: three large replies in a row on a fresh server.
  bench::stop_server(server);
  server = bench::start_server(FW_BINARY_PATH, DATABASE);
  std::printf("resident size after three large replies in a row (fresh server)\n");
  memory_given_back("/api/query select *", server, [&] {
    return bench::http_post_json_large(server.port, "/api/query", query_body);
  });
  memory_given_back("data route, large limit", server,
                    [&] { return bench::http_get_large(server.port, data_target); });

  // 5. The exports of a large table against COPY through libpq.
  exports_against_copy(server, info);
  std::printf("%s\n", all_met ? "every goal met" : "some goals NOT met");

  std::fflush(stdout);
  bench::stop_server(server);
  drop_database(DATABASE);
  // A goal not met is reported, not a failure of the run.
  return 0;
}
