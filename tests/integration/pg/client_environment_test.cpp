// Variables libpq reads by itself, set to hostile values before the environment is
// dropped: the login a connection makes afterwards shows none of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/pg/client_environment.hpp"
#include "platform/pg/connection.hpp"
#include "test_db.hpp"

namespace {

TEST(ClientEnvironment, ALoginAfterTheDropShowsNoHostileVariable) {
  FW_REQUIRE_DB();
  const auto* db = fw::test::test_db();
  setenv("PGOPTIONS", "-c search_path=fw_hostile", 1);
  setenv("PGAPPNAME", "fw_hostile", 1);
  setenv("PGDATESTYLE", "SQL, DMY", 1);
  setenv("PGTZ", "Pacific/Chatham", 1);

  fw::pg::unset_libpq_environment();

  auto conn = fw::pg::Connection::open({{"host", db->host},
                                    {"port", std::to_string(db->port)},
                                    {"dbname", db->database},
                                    {"user", db->user},
                                    {"password", db->password}});
  const auto row = conn.query_one(
      "SELECT current_setting('search_path'), current_setting('application_name'), "
      "current_setting('DateStyle'), current_setting('TimeZone')");
  EXPECT_EQ(row.text(0, 0), "\"$user\", public");
  EXPECT_EQ(row.text(0, 1), "");
  EXPECT_NE(row.text(0, 2), "SQL, DMY");
  EXPECT_NE(row.text(0, 3), "Pacific/Chatham");
}

}  // namespace
