#pragma once
// Where the private test server started by scripts/test listens. Only tests read
// these variables; the program itself reads no environment variable.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "skip.hpp"

namespace fw::test {

struct TestDb {
  std::string host;
  std::uint16_t port = 0;
  std::string database;
  std::string user;
  std::string password;
};

// The test server's coordinates, or nullptr when scripts/test did not start one.
const TestDb* test_db();

// Path of the fernwhistle binary built next to the tests.
std::string binary_path();

}  // namespace fw::test

// Skips the test when no test server is running (fails instead under CI).
#define FW_REQUIRE_DB()                                                          \
  do {                                                                           \
    if (::fw::test::test_db() == nullptr)                                        \
      FW_SKIP_OR_FAIL_IN_CI() << "no test PostgreSQL server (run scripts/test)"; \
  } while (0)

namespace fw::test {

// Runs SQL on the test server as the test role (superuser); throws std::runtime_error
// with the server's message on failure. `database` empty means the main test database.
void admin_sql(const std::string& sql, const std::string& database = "");

// How many backends `database` has (only those running a statement when `active_only`);
// -1 when the server could not be asked.
int backends_of(const std::string& database, bool active_only = false);

// Ends, from another connection, a backend of `database` that waits in pg_sleep;
// false when none was found before the time-out.
bool terminate_sleeping_backend(const std::string& database, int timeout_seconds = 20);

// A database of its own for one test binary or test, created fresh (dropped first if
// left over) from `setup_sql` and dropped again at the end. Lets tests that compare whole
// catalogs run in parallel with others. `create_options` follow CREATE DATABASE's name
// (ENCODING 'LATIN1' TEMPLATE template0 ...).
class ScratchDatabase {
 public:
  ScratchDatabase(std::string name, const std::string& setup_sql,
                  const std::string& create_options = "");
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace fw::test
