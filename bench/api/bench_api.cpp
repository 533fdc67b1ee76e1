// The web server of the real program against baselines measured in the same run:
// a 500-row data page against a fresh libpq connection running the same query, /api/info
// and a static file under wrk, and a 1,000,000-row CSV export against COPY through psql
// (time, and the server's peak memory against the file's size).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <libpq-fe.h>

#include "api/export_writers.hpp"
#include "app/app.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr const char* DATABASE = "fw_bench_api";
constexpr int BIG_ROWS = 1000000;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) {
    std::fprintf(stderr, "%s is not set: run this through scripts/bench api\n", name);
    std::exit(2);
  }
  return v;
}

std::string conninfo(const std::string& database) {
  return "host=" + env("FW_TEST_PGHOST") + " port=" + env("FW_TEST_PGPORT") + " dbname=" + database +
         " user=" + env("FW_TEST_PGUSER") + " password=" + env("FW_TEST_PGPASSWORD");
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

double seconds_of(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One GET on a fresh connection; gives the body's size.
std::size_t http_get(std::uint16_t port, const std::string& target) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  beast::http::request<beast::http::empty_body> req{beast::http::verb::get, target, 11};
  req.set(beast::http::field::host, "127.0.0.1");
  beast::http::write(socket, req);
  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::string_body> parser;
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  beast::http::read(socket, buffer, parser);
  if (parser.get().result_int() != 200) {
    std::fprintf(stderr, "GET %s: status %u\n", target.c_str(), parser.get().result_int());
    std::exit(1);
  }
  return parser.get().body().size();
}

std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

// A field of /proc/<pid>/status in kB.
long proc_kb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// The program's web mode on `port`, its console output discarded.
pid_t start_server(std::uint16_t port) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    execl(FW_BINARY_PATH, FW_BINARY_PATH, "--ui", "--listen", std::to_string(port).c_str(), "-s",
          env("FW_TEST_PGHOST").c_str(), "-p", env("FW_TEST_PGPORT").c_str(), "-d", DATABASE, "-u",
          env("FW_TEST_PGUSER").c_str(), "-P", env("FW_TEST_PGPASSWORD").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 500; ++i) {
    asio::io_context io;
    tcp::socket s(io);
    beast::error_code ec;
    s.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (!ec) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::fprintf(stderr, "the web server did not start\n");
  kill(pid, SIGTERM);
  std::exit(1);
}

// Requests per second that wrk reports for `url`.
double wrk_rps(const std::string& url) {
  const std::string cmd = "wrk -t2 -c32 -d3s " + url + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  double rps = -1;
  char line[512];
  while (std::fgets(line, sizeof line, p)) std::sscanf(line, "Requests/sec: %lf", &rps);
  pclose(p);
  return rps;
}

// The libpq baseline of one data page: a fresh connection, the same statement through
// the extended protocol, every value touched.
void libpq_page(const std::string& info, const char* sql) {
  PGconn* c = PQconnectdb(info.c_str());
  PGresult* r = PQexecParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
  std::size_t bytes = 0;
  for (int row = 0; row < PQntuples(r); ++row)
    for (int col = 0; col < PQnfields(r); ++col) bytes += std::string(PQgetvalue(r, row, col)).size();
  if (PQntuples(r) != 500 || bytes == 0) std::fprintf(stderr, "baseline read no page\n");
  PQclear(r);
  PQfinish(c);
}

}  // namespace

int main() {
  admin(env("FW_TEST_PGDATABASE"), std::string("DROP DATABASE IF EXISTS ") + DATABASE + " WITH (FORCE)");
  admin(env("FW_TEST_PGDATABASE"), std::string("CREATE DATABASE ") + DATABASE);
  admin(DATABASE,
        "CREATE TABLE page_rows AS SELECT g AS id, 'name ' || g AS name, g * 0.5::float8 AS amount,"
        " g % 2 = 0 AS flag FROM generate_series(1, 10000) g;"
        "CREATE TABLE big AS SELECT g AS id, md5(g::text) AS label, g * 0.25::float8 AS amount,"
        " now()::text AS at FROM generate_series(1, " + std::to_string(BIG_ROWS) + ") g;"
        "ANALYZE");

  const std::uint16_t port = free_port();
  const pid_t server = start_server(port);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::string info = conninfo(DATABASE);
  bool met = true;
  const auto verdict = [&](bool ok) {
    met = met && ok;
    return ok ? "met" : "NOT met";
  };

  // 1. One 500-row page.
  constexpr int PAGES = 40;
  const char* page_sql = "SELECT * FROM \"public\".\"page_rows\" LIMIT 500 OFFSET 0";
  http_get(port, "/api/table/public/page_rows/data");
  libpq_page(info, page_sql);
  std::vector<double> route, direct;
  for (int i = 0; i < PAGES; ++i) {
    route.push_back(seconds_of([&] { http_get(port, "/api/table/public/page_rows/data"); }));
    direct.push_back(seconds_of([&] { libpq_page(info, page_sql); }));
  }
  // The App's own read of the same page, in this process: what the route adds on top of it.
  fw::App app;
  app.connect({env("FW_TEST_PGHOST"), static_cast<std::uint16_t>(std::stoi(env("FW_TEST_PGPORT"))), DATABASE,
               env("FW_TEST_PGUSER"), env("FW_TEST_PGPASSWORD")});
  const fw::Table* page_table = app.find_table("public", "page_rows");
  std::vector<double> app_read;
  for (int i = 0; i < PAGES; ++i) app_read.push_back(seconds_of([&] { app.fetch_page(*page_table, 0, 500); }));
  const double r = median(route), d = median(direct), a = median(app_read);
  std::printf("data page of 500 rows (median of %d)\n", PAGES);
  std::printf("  route %.2f ms, fresh libpq connection and query %.2f ms: %.2fx (goal 1.25x, %s)\n", r * 1e3,
              d * 1e3, r / d, verdict(r / d <= 1.25));
  std::printf("  of which the App's read (connection, session settings, query, cells) %.2f ms\n", a * 1e3);

  // 2. Throughput under wrk.
  const double static_rps = wrk_rps(base + "/");
  const double info_rps = wrk_rps(base + "/api/info");
  std::printf("wrk, 2 threads, 32 connections, 3 s\n");
  std::printf("  static page   %9.0f requests/s (goal above 20000, %s)\n", static_rps, verdict(static_rps > 20000));
  std::printf("  /api/info     %9.0f requests/s (%.2fx the static page)\n", info_rps, info_rps / static_rps);

  // 3. The CSV export of 1,000,000 rows.
  const long rss_before = proc_kb(server, "VmRSS");
  std::size_t file_bytes = 0;
  const fw::Table* big_table = app.find_table("public", "big");
  fw::QueryResult big_rows;
  const double app_big_s = seconds_of([&] { big_rows = app.fetch_page(*big_table, 0, BIG_ROWS); });
  const double writer_s = seconds_of([&] {
    fw::api::CsvWriter writer;
    writer.columns(big_rows.columns);
    for (auto& row : big_rows.rows) writer.row(row);
    writer.finish();
  });
  const double export_s = seconds_of([&] {
    file_bytes = http_get(port, "/api/table/public/big/export/csv?limit=" + std::to_string(BIG_ROWS));
  });
  const long peak_kb = proc_kb(server, "VmHWM");
  const std::string copy_cmd = "PGPASSWORD='" + env("FW_TEST_PGPASSWORD") + "' psql -X -q -h " +
                               env("FW_TEST_PGHOST") + " -p " + env("FW_TEST_PGPORT") + " -U " +
                               env("FW_TEST_PGUSER") + " -d " + DATABASE +
                               " -c 'COPY big TO STDOUT (FORMAT csv, HEADER)' > /dev/null";
  // The best of three: the machine may be busy with other work.
  double copy_s = 1e9;
  for (int i = 0; i < 3; ++i) {
    copy_s = std::min(copy_s, seconds_of([&] {
      if (std::system(copy_cmd.c_str()) != 0) std::fprintf(stderr, "psql COPY failed\n");
    }));
  }
  const double file_mb = file_bytes / 1e6;
  const double growth_mb = (peak_kb - rss_before) / 1e3;
  std::printf("CSV export of %d rows, %.1f MB\n", BIG_ROWS, file_mb);
  std::printf("  route %.2f s, COPY through psql %.2f s: %.2fx (goal 1.5x, %s)\n", export_s, copy_s,
              export_s / copy_s, verdict(export_s / copy_s <= 1.5));
  std::printf("  of which the App's read of the rows %.2f s, the CSV writer %.2f s\n", app_big_s, writer_s);
  std::printf("  server peak memory %.1f MB above its idle %.1f MB: %.2fx the file (goal 3x, %s)\n", growth_mb,
              rss_before / 1e3, growth_mb / file_mb, verdict(growth_mb <= 3 * file_mb));

  std::fflush(stdout);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  admin(env("FW_TEST_PGDATABASE"), std::string("DROP DATABASE IF EXISTS ") + DATABASE + " WITH (FORCE)");
  // A goal not met is reported, not a failure of the run.
  (void)met;
  return 0;
}
