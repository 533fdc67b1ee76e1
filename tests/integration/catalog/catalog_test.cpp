// Connecting and loading the catalog against the real test server.
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/catalog_load.hpp"
#include "app/client.hpp"
#include "tcp_proxy.hpp"
#include "test_db.hpp"

namespace {

using fw::App;
using fw::AppError;
using fw::ConnectionConfig;
using fw::Table;

// Fields in order host, port, database, user, password, all from the test server except the
// database.
ConnectionConfig config_for(const std::string& database) {
  const auto* db = fw::test::test_db();
  return {db->host, db->port, database, db->user, db->password};
}

std::vector<std::string> keys(const std::vector<Table>& tables) {
  std::vector<std::string> out;
  for (const auto& t : tables) out.push_back(fw::table_key(t));
  return out;
}

// Throws on a missing key, so a lookup of an absent relation fails the test instead of reading
// past the list.
const Table& find(const std::vector<Table>& tables, const std::string& key) {
  for (const auto& t : tables) {
    if (fw::table_key(t) == key) return t;
  }
  throw std::runtime_error("no " + key);
}

// Gives four tables and two views; the sequence must not be listed. public.users has 7 rows, and
// the view public.active_users keeps ids 1 to 3. other.failing raises when read, so its count
// fails. The table name and column name each contain a doubled double quote.
constexpr const char* CATALOG_FIXTURE = R"sql(
  CREATE TABLE public.users (id int PRIMARY KEY, name text, email text);
  INSERT INTO public.users SELECT g, 'u' || g, NULL FROM generate_series(1, 7) g;
  CREATE TABLE public.empty_one (x int);
  CREATE SCHEMA other;
  CREATE TABLE other.users (id int);
  INSERT INTO other.users VALUES (1), (2);
  CREATE TABLE public."we""ird name" ("a""b" int);
  INSERT INTO public."we""ird name" VALUES (1), (2), (3);
  CREATE VIEW public.active_users AS SELECT id, name FROM public.users WHERE id < 4;
  CREATE FUNCTION other.boom() RETURNS SETOF int LANGUAGE plpgsql AS $$
    BEGIN RAISE EXCEPTION 'cannot count me'; END $$;
  CREATE VIEW other.failing AS SELECT b AS value FROM other.boom() AS b;
  CREATE SEQUENCE public.not_a_table;
)sql";

class CatalogTest : public ::testing::Test {
 protected:
  // Each test needs the real server and is skipped or failed by FW_REQUIRE_DB without it.
  void SetUp() override { FW_REQUIRE_DB(); }
};

TEST_F(CatalogTest, LoadsTablesAndViewsWithCountsAndColumns) {
  fw::test::ScratchDatabase db("fw_catalog_load", CATALOG_FIXTURE);
  App app;
  app.connect(config_for(db.name()));
  ASSERT_TRUE(app.catalog.has_value());
  ASSERT_TRUE(app.config.has_value());
  const auto& catalog = *app.catalog;
  EXPECT_EQ(catalog.database, db.name());
  EXPECT_EQ(catalog.host, "127.0.0.1");

  // Keys are schema.name with the double quote as is; the expected lists are in key order.
  EXPECT_EQ(keys(catalog.tables),
            (std::vector<std::string>{"other.users", "public.empty_one", "public.users",
                                      "public.we\"ird name"}));
  EXPECT_EQ(keys(catalog.views),
            (std::vector<std::string>{"other.failing", "public.active_users"}));

  EXPECT_EQ(find(catalog.tables, "public.users").row_count, 7u);
  EXPECT_EQ(find(catalog.tables, "public.users").columns,
            (std::vector<std::string>{"id", "name", "email"}));
  EXPECT_EQ(find(catalog.tables, "public.empty_one").row_count, 0u);
  EXPECT_EQ(find(catalog.tables, "other.users").row_count, 2u);
  // The double quote inside the name is doubled in the count statement.
  const Table& weird = find(catalog.tables, "public.we\"ird name");
  EXPECT_EQ(weird.row_count, 3u);
  EXPECT_EQ(weird.columns, (std::vector<std::string>{"a\"b"}));
  EXPECT_EQ(find(catalog.views, "public.active_users").row_count, 3u);
  // A count that fails gives 0, and the columns still load.
  const Table& failing = find(catalog.views, "other.failing");
  EXPECT_EQ(failing.row_count, 0u);
  EXPECT_EQ(failing.columns, (std::vector<std::string>{"value"}));
  // Catalog loading leaves sql empty for every table and view.
  for (const auto* list : {&catalog.tables, &catalog.views}) {
    for (const auto& t : *list) EXPECT_TRUE(t.sql.empty()) << fw::table_key(t);
  }
}

// Enough relations that the pipelined statements and their answers outrun the socket
// buffers; every relation must match what its own statements give.
TEST_F(CatalogTest, ManyRelationsMatchTheirOwnStatements) {
  // Of the 3000 iterations, those with i % 100 == 7 (7, 107, ..., 2907) make 30 failing views, all
  // in public because such i are odd. The other 2970 make tables with i % 13 rows and 1 + i % 6
  // columns, one of them ending in a double quote. A table goes to schema s"q when i % 3 == 0.
  fw::test::ScratchDatabase db("fw_catalog_many", R"sql(
    CREATE SCHEMA "s""q";
    CREATE FUNCTION boom() RETURNS SETOF int LANGUAGE plpgsql AS $$
      BEGIN RAISE EXCEPTION 'cannot count me'; END $$;
    DO $$ BEGIN FOR i IN 0..2999 LOOP
      IF i % 100 = 7 THEN
        EXECUTE format('CREATE VIEW %I.bad%s AS SELECT b AS v%s FROM boom() b',
                       CASE WHEN i % 2 = 0 THEN 's"q' ELSE 'public' END, i, i);
      ELSE
        EXECUTE format('CREATE TABLE %I.t%s (%s)', CASE WHEN i % 3 = 0 THEN 's"q' ELSE 'public' END, i,
          (SELECT string_agg(format('%I int', 'c' || ((k * 7 + i) % 31) || CASE WHEN k = 2 THEN '"' ELSE '' END), ', ')
             FROM generate_series(1, 1 + i % 6) k));
        EXECUTE format('INSERT INTO %I.t%s SELECT FROM generate_series(1, %s)',
                       CASE WHEN i % 3 = 0 THEN 's"q' ELSE 'public' END, i, i % 13);
      END IF;
    END LOOP; END $$;
  )sql");
  App app;
  app.connect(config_for(db.name()));
  const auto& catalog = *app.catalog;
  EXPECT_EQ(catalog.tables.size(), 2970u);
  EXPECT_EQ(catalog.views.size(), 30u);

  auto client = fw::open_connection(config_for(db.name()));
  std::size_t checked = 0;
  for (const auto* list : {&catalog.tables, &catalog.views}) {
    // Checks every 7th relation: indexes 0 to 2968 give 425 tables and 0 to 28 give 5 views, 430
    // in all.
    for (std::size_t i = 0; i < list->size(); i += 7) {
      const Table& t = (*list)[i];
      std::uint64_t count = 0;
      // A failing count leaves 0, the value the loader is expected to give for it.
      try {
        count = std::stoull(std::string(
            client.query_one("SELECT COUNT(*) FROM " + fw::quoted_table_name(t.schema, t.name))
                .text(0, 0)));
      } catch (const fw::pg::Error&) {
      }
      std::vector<std::string> columns;
      // Schema and name go as parameters, so quotes in them need no escaping.
      const auto rows = client.query(
          "SELECT column_name FROM information_schema.columns WHERE table_schema = $1 AND "
          "table_name = $2 ORDER BY ordinal_position",
          {t.schema, t.name});
      for (int r = 0; r < rows.row_count(); ++r) columns.emplace_back(rows.text(r, 0));
      EXPECT_EQ(t.row_count, count) << fw::table_key(t);
      EXPECT_EQ(t.columns, columns) << fw::table_key(t);
      ++checked;
    }
  }
  // Guards against a sampling loop that checks far fewer relations than the 430 it should.
  EXPECT_GT(checked, 400u);
  // The failing counts are isolated: their neighbours keep theirs.
  const Table& bad = find(catalog.views, "public.bad7");
  EXPECT_EQ(bad.row_count, 0u);
  EXPECT_EQ(bad.columns, (std::vector<std::string>{"v7"}));
  // t8 lies in public (8 % 3 != 0) with 8 % 13 = 8 rows; t6 lies in s"q (6 % 3 == 0) with 6 rows.
  EXPECT_EQ(find(catalog.tables, "public.t8").row_count, 8u);
  EXPECT_EQ(find(catalog.tables, "s\"q.t6").row_count, 6u);
}

// A connection lost during the load fails it with the reason the connection ended,
// whichever of its statements were under way.
TEST_F(CatalogTest, ConnectionLostDuringTheLoadIsReportedAsLost) {
  fw::test::ScratchDatabase db("fw_catalog_lost", CATALOG_FIXTURE);
  // Each pass has the proxy cut the connection at a different statement text of the load.
  for (const char* marker : {"FROM information_schema.tables", "SELECT COUNT(*)"}) {
    SCOPED_TRACE(marker);
    fw::test::TcpProxy proxy(fw::test::test_db()->port);
    proxy.cut_on(marker);
    auto cfg = config_for(db.name());
    cfg.host = "127.0.0.1";
    cfg.port = proxy.port();
    App app;
    try {
      app.connect(cfg);
      ADD_FAILURE() << "the load succeeded";
    } catch (const AppError& e) {
      // rfind(prefix, 0) == 0 checks that the text starts with the prefix.
      EXPECT_EQ(e.display_text().rfind("connection closed: server closed the connection", 0), 0u)
          << e.display_text();
      EXPECT_EQ(e.debug_description().rfind(
                    "Error { kind: Closed, cause: \"server closed the connection", 0),
                0u)
          << e.debug_description();
    }
    // A failed load leaves no catalog behind.
    EXPECT_FALSE(app.catalog.has_value());
  }
}

TEST_F(CatalogTest, EmptyDatabaseGivesEmptyLists) {
  fw::test::ScratchDatabase db("fw_catalog_empty", "");
  App app;
  app.connect(config_for(db.name()));
  ASSERT_TRUE(app.catalog.has_value());
  EXPECT_TRUE(app.catalog->tables.empty());
  EXPECT_TRUE(app.catalog->views.empty());
}

// The second connect must fail without touching the first connection's config or its catalog of
// four tables.
TEST_F(CatalogTest, FailedConnectLeavesEarlierStateAndHidesThePassword) {
  fw::test::ScratchDatabase db("fw_catalog_refused", CATALOG_FIXTURE);
  App app;
  app.connect(config_for(db.name()));
  auto wrong = config_for(db.name());
  wrong.password = "not-the-secret-password";
  try {
    app.connect(wrong);
    FAIL() << "connect with a wrong password succeeded";
  } catch (const AppError& e) {
    EXPECT_EQ(e.display_text().rfind("error connecting to server: ", 0), 0u) << e.display_text();
    // The wrong password must appear in neither the display text nor the debug text.
    EXPECT_EQ(e.display_text().find("not-the-secret-password"), std::string::npos);
    EXPECT_EQ(e.debug_description().find("not-the-secret-password"), std::string::npos);
  }
  ASSERT_TRUE(app.catalog.has_value());
  EXPECT_EQ(app.config->password, fw::test::test_db()->password);
  EXPECT_EQ(app.catalog->tables.size(), 4u);
}

TEST_F(CatalogTest, PasswordWithBlanksQuotesAndBackslashesLogsIn) {
  // The password holds a blank, a single quote, a backslash and double quotes.
  const std::string password = "pa ss'wo\\rd \"x\"";
  // Dropped first so a role left over from an earlier run does not make CREATE ROLE fail.
  fw::test::admin_sql("DROP ROLE IF EXISTS \"fw blank user\"");
  // In the SQL literal the single quote is doubled, and the backslash is kept as written.
  fw::test::admin_sql("CREATE ROLE \"fw blank user\" LOGIN PASSWORD 'pa ss''wo\\rd \"x\"'");
  auto cfg = config_for(fw::test::test_db()->database);
  cfg.user = "fw blank user";
  cfg.password = password;
  App app;
  EXPECT_NO_THROW(app.connect(cfg));
  EXPECT_TRUE(app.catalog.has_value());
  // Runs even after a failed EXPECT, since EXPECT checks do not stop the test.
  fw::test::admin_sql("DROP ROLE IF EXISTS \"fw blank user\"");
}

TEST_F(CatalogTest, OpenClientWithoutConfigIsNotConnected) {
  App app;
  try {
    // With no connect before it there is no config, so opening a client must fail with "Not
    // connected".
    app.open_client(fw::SessionUse::Reads);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.display_text(), "Not connected");
    EXPECT_EQ(e.debug_description(), "\"Not connected\"");
  }
}

TEST_F(CatalogTest, ServerErrorsShowTheServersMessage) {
  auto client = fw::open_connection(config_for(fw::test::test_db()->database));
  try {
    client.query("SELECT * FROM nope_missing");
    FAIL();
  } catch (const fw::pg::Error& e) {
    EXPECT_EQ(e.display(), "db error: ERROR: relation \"nope_missing\" does not exist");
    // 42P01 is the PostgreSQL SQLSTATE for an undefined table.
    EXPECT_EQ(e.server().sqlstate, "42P01");
  }
  // The extended protocol refuses two commands in one statement.
  EXPECT_THROW(client.query("SELECT 1; SELECT 2"), fw::pg::Error);
}

}  // namespace
