// Row-by-row table reads against the real test server: the same rows and failures as
// the whole reads, a failure after rows were handed on, and a sink that gives up.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/client.hpp"
#include "app/table_stream.hpp"
#include "platform/pg/connection.hpp"
#include "test_db.hpp"

namespace {

using fw::App;
using fw::AppError;
using fw::CellValue;
using fw::QueryResult;
using fw::RowRange;
using fw::Table;
using namespace std::chrono_literals;

constexpr const char* STREAM_DB = "fw_stream";

constexpr const char* STREAM_FIXTURE = R"sql(
  CREATE TABLE mixed (t text, i int, f4 float4, f8 float8, b bool, by bytea, d date);
  INSERT INTO mixed VALUES
    ('a,b', 1, 0.1, 0.1, true, '\x00ff', '2024-02-29'),
    ('null', -2, '-0', 1e20, false, '', NULL),
    (NULL, NULL, NULL, NULL, NULL, NULL, NULL);
  CREATE TABLE numbers AS SELECT g AS n FROM generate_series(1, 20) g;
  CREATE TABLE empty_one (x int, y text);
  CREATE TABLE no_columns ();
  INSERT INTO no_columns DEFAULT VALUES;
  INSERT INTO no_columns DEFAULT VALUES;
  CREATE VIEW small_numbers AS SELECT n FROM numbers WHERE n < 3;
  CREATE TABLE doomed (x int);
)sql";

// Rows are large so the server sends each at once; the fifth waits 30 s, long enough for
// a test to end the read while it is part-way. Made after the catalog load, whose row
// counts would wait too.
constexpr const char* SLOW_VIEW = R"sql(
  CREATE VIEW slow_rows AS
    SELECT g, repeat('x', 20000) AS filler FROM generate_series(1, 10) g
    WHERE CASE WHEN g < 5 THEN true ELSE pg_sleep(30) IS NOT NULL END;
)sql";

// Collects what a read hands on, as a whole read would have returned it.
class Collect final : public fw::RowSink {
 public:
  void columns(const std::vector<std::string>& names) override {
    ++column_calls;
    result.columns = names;
  }
  void row(std::vector<CellValue>& cells) override {
    EXPECT_EQ(column_calls, 1) << "columns come once, before the first row";
    result.rows.push_back(cells);
  }
  QueryResult result;
  int column_calls = 0;
};

class GiveUp final : public fw::RowSink {
 public:
  void columns(const std::vector<std::string>&) override {}
  void row(std::vector<CellValue>&) override { throw std::runtime_error("sink gave up"); }
};

fw::ConnectionConfig config_for(const std::string& database) {
  const auto* db = fw::test::test_db();
  return {db->host, db->port, database, db->user, db->password};
}

pg::Connection admin_connection() {
  const auto* db = fw::test::test_db();
  return pg::Connection::open({{"host", db->host},
                               {"port", std::to_string(db->port)},
                               {"dbname", STREAM_DB},
                               {"user", db->user},
                               {"password", db->password}});
}

class TableStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fw::test::test_db() == nullptr) return;
    db_ = std::make_unique<fw::test::ScratchDatabase>(STREAM_DB, STREAM_FIXTURE);
    app_ = std::make_unique<App>();
    app_->connect(config_for(db_->name()));
    fw::test::admin_sql(SLOW_VIEW, db_->name());
  }
  static void TearDownTestSuite() {
    app_.reset();
    db_.reset();
  }
  void SetUp() override { FW_REQUIRE_DB(); }

  static const Table& table(const std::string& name) {
    const Table* t = app_->find_table("public", name);
    if (t == nullptr) throw std::runtime_error("no table " + name);
    return *t;
  }

  // Not in the catalog: a read needs only the names.
  static Table slow_rows() {
    Table t;
    t.schema = "public";
    t.name = "slow_rows";
    return t;
  }

  static std::unique_ptr<fw::test::ScratchDatabase> db_;
  static std::unique_ptr<App> app_;
};
std::unique_ptr<fw::test::ScratchDatabase> TableStreamTest::db_;
std::unique_ptr<App> TableStreamTest::app_;

TEST_F(TableStreamTest, HandsOnWhatTheWholeReadsReturn) {
  struct Case {
    const char* table;
    std::optional<RowRange> page;
  };
  const Case cases[] = {
      {"mixed", std::nullopt},  // every conversion, NULL and "null"
      {"numbers", std::nullopt},
      {"numbers", RowRange{0, 5}},
      {"numbers", RowRange{15, 10}},  // a short last page
      {"numbers", RowRange{20, 5}},   // past the end
      {"numbers", RowRange{3, 0}},    // limit 0
      {"numbers", RowRange{UINT64_MAX, UINT64_MAX}},
      {"empty_one", std::nullopt},
      {"no_columns", std::nullopt},  // rows without cells still count
      {"small_numbers", RowRange{0, 10}},
  };
  for (const Case& c : cases) {
    const std::string label =
        std::string(c.table) +
        (c.page ? " page " + std::to_string(c.page->offset) + "+" + std::to_string(c.page->limit)
                : " whole");
    Collect sink;
    app_->read_rows(table(c.table), c.page, sink);
    const QueryResult whole = c.page
                                  ? app_->fetch_page(table(c.table), c.page->offset, c.page->limit)
                                  : app_->fetch_all(table(c.table));
    EXPECT_EQ(sink.result.columns, whole.columns) << label;
    EXPECT_EQ(sink.result.rows, whole.rows) << label;
    EXPECT_EQ(sink.column_calls, whole.rows.empty() ? 0 : 1) << label;
  }
}

TEST_F(TableStreamTest, FailuresBeforeAnyRowAreTheWholeReadsOnes) {
  Collect sink;
  try {
    App{}.read_rows(table("numbers"), std::nullopt, sink);
    FAIL() << "read without a configuration";
  } catch (const AppError& e) {
    EXPECT_EQ(e.display_text(), "Not connected");
  }
  fw::test::admin_sql("DROP TABLE doomed", db_->name());
  try {
    app_->read_rows(table("doomed"), std::nullopt, sink);
    FAIL() << "read of a dropped table";
  } catch (const AppError& e) {
    EXPECT_EQ(e.display_text(), "db error: ERROR: relation \"public.doomed\" does not exist");
  }
  EXPECT_EQ(sink.column_calls, 0);
  EXPECT_TRUE(sink.result.rows.empty());
}

TEST_F(TableStreamTest, ConnectionEndedPartWayFailsLikeTheWholeRead) {
  auto ender = std::async(std::launch::async,
                          [] { return fw::test::terminate_sleeping_backend(STREAM_DB); });
  Collect sink;
  std::string streamed;
  try {
    app_->read_rows(slow_rows(), std::nullopt, sink);
    ADD_FAILURE() << "the read ended normally";
  } catch (const AppError& e) {
    streamed = e.display_text();
  }
  ASSERT_TRUE(ender.get()) << "no backend was ended";
  EXPECT_GE(sink.result.rows.size(), 1u) << "rows before the failure were handed on";
  EXPECT_LT(sink.result.rows.size(), 5u);
  // The server closes the connection after its notice; the client reports the closing.
  EXPECT_TRUE(streamed.starts_with("connection closed: ")) << streamed;

  // The whole read meeting the same failure reports the same text.
  ender = std::async(std::launch::async,
                     [] { return fw::test::terminate_sleeping_backend(STREAM_DB); });
  std::string whole;
  try {
    app_->fetch_all(slow_rows());
    ADD_FAILURE() << "the whole read ended normally";
  } catch (const AppError& e) {
    whole = e.display_text();
  }
  ASSERT_TRUE(ender.get());
  EXPECT_EQ(streamed, whole);
}

TEST_F(TableStreamTest, SinkThatThrowsStopsTheStatement) {
  // The sink's own exception goes on unchanged, and promptly: the statement is
  // cancelled rather than read to its end 30 s later.
  const auto start = std::chrono::steady_clock::now();
  GiveUp sink;
  EXPECT_THROW(app_->read_rows(slow_rows(), std::nullopt, sink), std::runtime_error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);

  // The connection stays usable after a callback gave up.
  pg::Connection client = admin_connection();
  int seen = 0;
  EXPECT_THROW(client.query_rows("SELECT * FROM slow_rows",
                                 [&](const pg::Result&) {
                                   if (++seen == 2) throw std::runtime_error("enough");
                                 }),
               std::runtime_error);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(client.query("SELECT 41 + 1").text(0, 0), "42");
}

}  // namespace

namespace {

// Role and database settings of a user who reads dates day first, in a far time zone:
// a read for the screen shows them that way, an export's read in forms that load back
// the same under default settings.
TEST_F(TableStreamTest, ExportReadsIgnoreTheSessionsDateForms) {
  fw::test::ScratchDatabase styled("fw_stream_styled", R"sql(
    ALTER DATABASE fw_stream_styled SET datestyle = 'SQL, DMY';
    ALTER DATABASE fw_stream_styled SET intervalstyle = 'sql_standard';
    ALTER DATABASE fw_stream_styled SET timezone = 'Asia/Kolkata';
    CREATE TABLE stamps (ts timestamp, tz timestamptz, d date, iv interval);
    INSERT INTO stamps VALUES ('2024-02-29 23:59:59.999999', '2024-02-29 23:59:59.999999+05:30',
                               '2024-02-03', '1 year 2 mons -3 days 04:05:06.5');
  )sql");
  App app;
  app.connect(config_for(styled.name()));
  const Table* stamps = app.find_table("public", "stamps");
  ASSERT_NE(stamps, nullptr);
  Collect shown, exported;
  app.read_rows(*stamps, std::nullopt, shown);
  app.read_rows(*stamps, std::nullopt, exported, fw::SessionUse::Export);
  EXPECT_EQ(shown.result.rows.at(0),
            (std::vector<CellValue>{CellValue::text("29/02/2024 23:59:59.999999"),
                                    CellValue::text("29/02/2024 23:59:59.999999 IST"),
                                    CellValue::text("03/02/2024"),
                                    CellValue::text("+1-2 -3 +4:05:06.5")}));
  EXPECT_EQ(exported.result.rows.at(0),
            (std::vector<CellValue>{CellValue::text("2024-02-29 23:59:59.999999"),
                                    CellValue::text("2024-02-29 23:59:59.999999+05:30"),
                                    CellValue::text("2024-02-03"),
                                    CellValue::text("1 year 2 mons -3 days +04:05:06.5")}));
}

}  // namespace
