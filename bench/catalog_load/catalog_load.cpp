// The catalog load (pipelined, one planned column statement) against the form that
// sends one statement per round trip, on loopback and through a delaying proxy.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/app.hpp"
#include "app/catalog_load.hpp"
#include "app/client.hpp"
#include "delay_proxy.hpp"
#include "platform/pg/connection.hpp"
#include "test_server.hpp"

#include <libpq-fe.h>

namespace {

constexpr int TABLES = 1000;
constexpr int VIEWS = 50;
constexpr const char* DATABASE = "fw_bench_catalog";

double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The load with one statement per round trip: what the pipelined load replaces.
void sequential_load(const fw::ConnectionConfig& cfg) {
  auto client = fw::open_connection(cfg);
  auto rows = client.query(fw::CATALOG_STATEMENT);
  for (int r = 0; r < rows.row_count(); ++r) {
    const std::string schema(rows.text(r, 1)), name(rows.text(r, 2));
    fw::count_rows(client, schema, name);
    fw::column_names(client, schema, name);
  }
}

void pipelined_load(const fw::ConnectionConfig& cfg) {
  fw::App app;
  app.connect(cfg);
}

}  // namespace

int main() {
  const fw::ConnectionConfig admin = bench::test_server_config();
  const fw::ConnectionConfig cfg = bench::fresh_database(admin, DATABASE);
  {
    auto conn = fw::open_connection(cfg);
    std::string ddl;
    for (int i = 0; i < TABLES; ++i) {
      ddl = "CREATE TABLE t" + std::to_string(i) +
            " (id int, label text, amount numeric, created date); INSERT INTO t" +
            std::to_string(i) + " SELECT g, 'x', g, current_date FROM generate_series(1, " +
            std::to_string(i % 20) + ") g";
      // Two commands: sent as a one-off simple-protocol batch through the admin path.
      PQexec(conn.raw(), ddl.c_str());
    }
    for (int i = 0; i < VIEWS; ++i) {
      conn.execute("CREATE VIEW v" + std::to_string(i) + " AS SELECT * FROM t" + std::to_string(i));
    }
  }
  std::printf("catalog load of %d tables and %d views\n", TABLES, VIEWS);
  std::printf("%-22s %12s %12s %8s\n", "path", "sequential", "pipelined", "speed-up");
  const auto report = [](const char* path, const fw::ConnectionConfig& c) {
    pipelined_load(c);  // warm the server's caches
    const double seq = seconds([&] { sequential_load(c); });
    const double pip = seconds([&] { pipelined_load(c); });
    std::printf("%-22s %11.3fs %11.3fs %7.1fx\n", path, seq, pip, seq / pip);
  };
  report("loopback", cfg);
  for (int ms : {2, 20}) {
    bench::DelayProxy proxy(cfg.port, std::chrono::milliseconds(ms));
    fw::ConnectionConfig via = cfg;
    via.port = proxy.port();
    const std::string label = "proxy " + std::to_string(ms) + " ms round trip";
    report(label.c_str(), via);
  }
  auto conn = fw::open_connection(admin);
  conn.execute(std::string("DROP DATABASE IF EXISTS ") + DATABASE + " WITH (FORCE)");
  return 0;
}
