/*
 * Reads the test server's coordinates from environment variables once and gives tests helpers that
 * act on that server through libpq: running admin SQL, counting backends in pg_stat_activity,
 * ending a backend that sleeps in pg_sleep, and creating and dropping scratch databases. Each
 * helper opens its own connection and closes it before returning, so no connection outlives a
 * call. Failures of admin SQL surface as std::runtime_error carrying the server's message.
 */
#include "test_db.hpp"

#include <cstdlib>

namespace fw::test {

namespace {
std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
}  // namespace

const TestDb* test_db() {
  // The lambda runs once, on the first call, and its result, null or not, is kept for every later
  // call.
  static const TestDb* db = []() -> const TestDb* {
    // FW_TEST_PGPORT alone decides whether there is a server; the other variables may be empty.
    if (env_or_empty("FW_TEST_PGPORT").empty()) return nullptr;
    static TestDb d;
    d.host = env_or_empty("FW_TEST_PGHOST");
    // atoi gives 0 for text that is not a number, and the cast keeps only the low 16 bits of the
    // value.
    d.port = static_cast<std::uint16_t>(std::atoi(env_or_empty("FW_TEST_PGPORT").c_str()));
    d.database = env_or_empty("FW_TEST_PGDATABASE");
    d.user = env_or_empty("FW_TEST_PGUSER");
    d.password = env_or_empty("FW_TEST_PGPASSWORD");
    return &d;
  }();
  return db;
}

std::string binary_path() { return FW_BINARY_PATH; }

}  // namespace fw::test

#include <libpq-fe.h>

#include "app/catalog.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace fw::test {

namespace {

// A connection as the test role to `database` (the main test database when empty).
PGconn* connect_admin(const std::string& database) {
  const TestDb* db = test_db();
  if (db == nullptr) throw std::runtime_error("no test server");
  const std::string port = std::to_string(db->port);
  const std::string dbname = database.empty() ? db->database : database;
  // The SQL of the tests is UTF-8 text, whatever the database's encoding.
  const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", nullptr};
  const char* values[] = {db->host.c_str(),     port.c_str(), dbname.c_str(), db->user.c_str(),
                          db->password.c_str(), "UTF8",       nullptr};
  // The last argument 0 takes dbname as a plain name, not as a connection string.
  PGconn* conn = PQconnectdbParams(keys, values, 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error("admin connect: " + msg);
  }
  return conn;
}

// Runs `sql`; the first value of its first row (empty when it returns none).
std::string run_admin(const std::string& sql, const std::string& database) {
  PGconn* conn = connect_admin(database);
  PGresult* res = PQexec(conn, sql.c_str());
  const auto status = PQresultStatus(res);
  // Copied before PQclear frees the result that owns the text.
  std::string msg = PQresultErrorMessage(res);
  std::string value;
  if (status == PGRES_TUPLES_OK && PQntuples(res) > 0 && PQnfields(res) > 0)
    value = PQgetvalue(res, 0, 0);
  PQclear(res);
  // PQexec keeps only the last result of a multi-statement text; drain anything left.
  PQfinish(conn);
  // Checked after the connection is finished, so the throw leaves no connection open.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error("admin sql: " + msg);
  }
  return value;
}

}  // namespace

void admin_sql(const std::string& sql, const std::string& database) { run_admin(sql, database); }

int backends_of(const std::string& database, bool active_only) {
  // Looked at from another database, so this look is not one of them.
  std::string sql = "select count(*) from pg_stat_activity where datname = '" + database + "'";
  if (active_only) sql += " and state = 'active'";
  try {
    // An empty result gives atoi an empty string, which reads as 0.
    return std::atoi(run_admin(sql, "postgres").c_str());
  } catch (const std::runtime_error&) {
    // -1 keeps "could not ask" apart from a real count of zero.
    return -1;
  }
}

bool terminate_sleeping_backend(const std::string& database, int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  // FILTER counts only the backends pg_terminate_backend reported as signalled, and the pid test
  // keeps this connection from ending itself.
  const std::string sql =
      "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity "
      "WHERE datname = current_database() AND wait_event = 'PgSleep' AND pid <> pg_backend_pid()";
  // The outer loop reconnects when a connection fails or drops; the inner one polls every 20 ms on
  // one connection until a sleeping backend is ended or the deadline passes.
  while (std::chrono::steady_clock::now() < deadline) {
    const TestDb* db = test_db();
    const std::string port = std::to_string(db->port);
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {db->host.c_str(), port.c_str(),         database.c_str(),
                            db->user.c_str(), db->password.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    bool ended = false;
    while (PQstatus(conn) == CONNECTION_OK && std::chrono::steady_clock::now() < deadline) {
      PGresult* res = PQexec(conn, sql.c_str());
      ended = PQresultStatus(res) == PGRES_TUPLES_OK && std::string(PQgetvalue(res, 0, 0)) != "0";
      PQclear(res);
      if (ended) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    PQfinish(conn);
    if (ended) return true;
  }
  return false;
}

ScratchDatabase::ScratchDatabase(std::string name, const std::string& setup_sql,
                                 const std::string& create_options)
    : name_(std::move(name)) {
  // WITH (FORCE) ends sessions still connected to a leftover copy, which a plain DROP DATABASE
  // would refuse.
  admin_sql("DROP DATABASE IF EXISTS " + quoted_identifier(name_) + " WITH (FORCE)");
  admin_sql("CREATE DATABASE " + quoted_identifier(name_) +
            (create_options.empty() ? "" : " " + create_options));
  if (!setup_sql.empty()) admin_sql(setup_sql, name_);
}

ScratchDatabase::~ScratchDatabase() {
  try {
    // Errors are swallowed because a destructor must not throw; the next constructor with this
    // name drops any leftover first.
    admin_sql("DROP DATABASE IF EXISTS " + quoted_identifier(name_) + " WITH (FORCE)");
  } catch (...) {
  }
}

}  // namespace fw::test
