/*
 * Reads the test server's host, port, database, user and password from FW_TEST_PG* variables,
 * exiting with status 2 when one is missing or the port is invalid, and recreates a named database
 * on that server.
 */
#include "test_server.hpp"

#include "app/client.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) {
    std::fprintf(stderr, "%s is not set: run this through scripts/bench\n", name);
    std::exit(2);
  }
  return v;
}

std::uint16_t port_from(const std::string& text) {
  std::uint16_t port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must parse as a nonzero 16-bit number: "5432" passes, while "5432x", "70000"
  // and "0" exit.
  if (ec != std::errc() || end != text.data() + text.size() || port == 0) {
    std::fprintf(stderr, "FW_TEST_PGPORT is not a port: %s\n", text.c_str());
    std::exit(2);
  }
  return port;
}

}  // namespace

fw::ConnectionConfig test_server_config() {
  return {env("FW_TEST_PGHOST"), port_from(env("FW_TEST_PGPORT")), env("FW_TEST_PGDATABASE"),
          env("FW_TEST_PGUSER"), env("FW_TEST_PGPASSWORD")};
}

fw::ConnectionConfig fresh_database(const fw::ConnectionConfig& admin,
                                    const std::string& database) {
  auto conn = fw::open_connection(admin);
  // WITH (FORCE) ends other sessions still on the old database so they do not block the drop; the
  // name goes inside double quotes as given.
  conn.execute("DROP DATABASE IF EXISTS \"" + database + "\" WITH (FORCE)");
  conn.execute("CREATE DATABASE \"" + database + "\"");
  // Only the database changes; host, port and credentials stay the admin's.
  fw::ConnectionConfig cfg = admin;
  cfg.database = database;
  return cfg;
}

}  // namespace bench
