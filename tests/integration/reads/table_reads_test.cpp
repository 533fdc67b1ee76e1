// Table reads and row conversion against the real test server.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/client.hpp"
#include "app/row_conversion.hpp"
#include "platform/pg/connection.hpp"
#include "test_db.hpp"

namespace {

using fw::App;
using fw::AppError;
using fw::CellValue;
using fw::QueryResult;
using fw::Table;

// Uses the test server's host, port and login, but the named database.
fw::ConnectionConfig config_for(const std::string& database) {
  const auto* db = fw::test::test_db();
  return {db->host, db->port, database, db->user, db->password};
}

// every_type holds one row of sample values and one row of NULLs; only its bool column is false
// instead of NULL. random_floats spans very large and very small exponents, so many server texts
// come in exponent form.
constexpr const char* READS_FIXTURE = R"sql(
  CREATE TYPE mood AS ENUM ('happy', 'sad');
  CREATE TABLE every_type (
    t text, vc varchar(10), ch char(4), nm name, i4 int4, i8 int8, f4 float4, f8 float8,
    b bool, by bytea, i2 smallint, num numeric, d date, tm time, ts timestamp,
    tstz timestamptz, iv interval, u uuid, j json, jb jsonb, arr int[], e mood, m money,
    ip inet, tn text);
  INSERT INTO every_type VALUES
    ('héllo', 'vc', 'ab', 'nm', -2147483648, 9223372036854775807, 0.1, 0.1, true,
     '\x00ff41', 7, 12.50, '2024-02-29', '13:45:00', '2024-02-29 13:45:00',
     '2024-02-29 13:45:00+00', '1 day 02:00:00', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11',
     '{"k": [1, 2]}', '{"k": [1, 2]}', '{1,NULL,3}', 'sad', 12.5, '10.0.0.1/8', 'null'),
    (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, false, NULL, NULL, NULL, NULL, NULL,
     NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

  CREATE TABLE floats (label text, f4 float4, f8 float8);
  INSERT INTO floats VALUES
    ('tenth', 0.1, 0.1), ('1e20', 1e20, 1e20), ('small', 1.5e-5, 1.5e-5),
    ('whole', 1, 1), ('negative zero', '-0', '-0'), ('nan', 'NaN', 'NaN'),
    ('inf', 'Infinity', 'Infinity'), ('-inf', '-Infinity', '-Infinity'),
    ('needs all digits', 1.0000001, 0.30000000000000004),
    ('extremes', 3.4028235e38, 5e-324);

  CREATE TABLE numbers (n int);
  INSERT INTO numbers SELECT g FROM generate_series(1, 5) g;
  CREATE TABLE empty_one (x int, y text);
  CREATE SCHEMA other;
  CREATE TABLE other.numbers (m int);
  INSERT INTO other.numbers VALUES (42);
  CREATE TABLE "we""ird" ("a""b" int);
  INSERT INTO "we""ird" VALUES (1);
  CREATE VIEW small_numbers AS SELECT n FROM numbers WHERE n < 3;
  CREATE TABLE doomed (x int);
  CREATE TABLE random_floats AS
    SELECT (random() - 0.5) * 10 ^ (random() * 80 - 40) AS f8,
           ((random() - 0.5) * 10 ^ (random() * 60 - 30))::float4 AS f4
    FROM generate_series(1, 20000);
)sql";

// One scratch database and one connected App serve every test in the suite. Tests read from them,
// except the one that drops doomed.
class TableReadsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a test server nothing is built; SetUp's check then stops each test.
    if (fw::test::test_db() == nullptr) return;
    db_ = std::make_unique<fw::test::ScratchDatabase>("fw_reads", READS_FIXTURE);
    app_ = std::make_unique<App>();
    app_->connect(config_for(db_->name()));
  }
  static void TearDownTestSuite() {
    // The App is released before the scratch database it is connected to.
    app_.reset();
    db_.reset();
  }
  void SetUp() override { FW_REQUIRE_DB(); }

  static const Table& table(const std::string& schema, const std::string& name) {
    const Table* t = app_->find_table(schema, name);
    // Throws rather than returning null, so a missing table fails the test at once.
    if (t == nullptr) throw std::runtime_error("no table " + schema + "." + name);
    return *t;
  }
  // at() makes a row shorter than c throw instead of reading past its end.
  static std::vector<std::string> column(const QueryResult& r, std::size_t c) {
    std::vector<std::string> out;
    for (const auto& row : r.rows) out.emplace_back(row.at(c).display_text());
    return out;
  }

  static std::unique_ptr<fw::test::ScratchDatabase> db_;
  static std::unique_ptr<App> app_;
};
std::unique_ptr<fw::test::ScratchDatabase> TableReadsTest::db_;
std::unique_ptr<App> TableReadsTest::app_;

TEST_F(TableReadsTest, EveryColumnTypeBecomesItsCell) {
  const QueryResult r = app_->fetch_all(table("public", "every_type"));
  ASSERT_EQ(r.rows.size(), 2u);
  const std::vector<std::string> names = {"t",  "vc", "ch",  "nm", "i4", "i8", "f4",   "f8", "b",
                                          "by", "i2", "num", "d",  "tm", "ts", "tstz", "iv", "u",
                                          "j",  "jb", "arr", "e",  "m",  "ip", "tn"};
  // Column names come in the table's declared order.
  ASSERT_EQ(r.columns, names);

  // Types without a typed reading keep the server's own text (the test server runs in
  // UTC with the default DateStyle); money is shown as the server formats it.
  const std::vector<CellValue> expected = {
      CellValue::text("héllo"),
      CellValue::text("vc"),
      CellValue::text("ab  "),
      CellValue::text("nm"),
      CellValue::text("-2147483648"),
      CellValue::text("9223372036854775807"),
      CellValue::text("0.1"),
      CellValue::text("0.1"),
      CellValue::text("true"),
      CellValue::blob("\\x00ff41"),
      CellValue::text("7"),
      CellValue::text("12.50"),
      CellValue::text("2024-02-29"),
      CellValue::text("13:45:00"),
      CellValue::text("2024-02-29 13:45:00"),
      CellValue::text("2024-02-29 13:45:00+00"),
      CellValue::text("1 day 02:00:00"),
      CellValue::text("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"),
      CellValue::text("{\"k\": [1, 2]}"),
      CellValue::text("{\"k\": [1, 2]}"),
      CellValue::text("{1,NULL,3}"),
      CellValue::text("sad"),
      CellValue::text("$12.50"),
      CellValue::text("10.0.0.1/8"),
      CellValue::text("null"),
  };
  // The row must have exactly one cell per column before the cells are compared one by one.
  ASSERT_EQ(r.rows[0].size(), expected.size());
  for (std::size_t c = 0; c < expected.size(); ++c) {
    EXPECT_EQ(r.rows[0][c], expected[c]) << "column " << names[c];
  }
  // A bytea cell holds the hex text but is displayed as "[Blob]".
  EXPECT_EQ(r.rows[0][9].display_text(), "[Blob]");
  // A text "null" looks like SQL NULL but stays text.
  EXPECT_TRUE(r.rows[0][24].is_text());
  EXPECT_EQ(r.rows[0][24].display_text(), "null");

  // The second row: NULL in every column of every type, except the false boolean.
  for (std::size_t c = 0; c < names.size(); ++c) {
    // The second row's only non-NULL value is the false bool.
    if (names[c] == "b") {
      EXPECT_EQ(r.rows[1][c], CellValue::text("false"));
    } else {
      EXPECT_EQ(r.rows[1][c], CellValue::null()) << "column " << names[c];
      EXPECT_EQ(r.rows[1][c].display_text(), "null");
    }
  }
}

TEST_F(TableReadsTest, FloatsInShortestPositionalFormOfTheirWidth) {
  const QueryResult r = app_->fetch_all(table("public", "floats"));
  const std::vector<std::string> labels = column(r, 0);
  const std::vector<std::string> f4 = column(r, 1), f8 = column(r, 2);
  struct Case {
    const char* label;
    std::string f4, f8;
  };
  // 8 digits followed by 31 zeros give 39 digits, which is 3.4028235e38 written out.
  const std::string max_float = "34028235" + std::string(31, '0');
  // 323 zeros after the point, then 5, is 5e-324 written out.
  const std::string min_double = "0." + std::string(323, '0') + "5";
  const std::vector<Case> cases = {
      {"tenth", "0.1", "0.1"},  // the 32-bit value's own shortest form, not its widening
      {"1e20", "100000000000000000000", "100000000000000000000"},
      {"small", "0.000015", "0.000015"},
      {"whole", "1", "1"},
      {"negative zero", "-0", "-0"},
      {"nan", "NaN", "NaN"},
      {"inf", "inf", "inf"},
      {"-inf", "-inf", "-inf"},
      {"needs all digits", "1.0000001", "0.30000000000000004"},
      {"extremes", max_float, min_double},
  };
  // The test relies on fetch_all returning rows in insertion order. Each label is checked against
  // its case.
  ASSERT_EQ(labels.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(labels[i], cases[i].label);
    EXPECT_EQ(f4[i], cases[i].f4);
    EXPECT_EQ(f8[i], cases[i].f8);
  }
}

// Positional server texts are taken as they come, the others parsed and laid out: both
// must agree with parsing every text.
TEST_F(TableReadsTest, RandomFloatsMatchTheirParsedValues) {
  // The cells come through the App. The same column texts are read through a second, plain
  // connection and parsed here.
  const QueryResult cells = app_->fetch_all(table("public", "random_floats"));
  fw::pg::Connection raw = fw::open_connection(config_for(db_->name()));
  const fw::pg::Result texts = raw.query("SELECT f8, f4 FROM random_floats");
  ASSERT_EQ(cells.rows.size(), static_cast<std::size_t>(texts.row_count()));
  int exponent_forms = 0;
  for (int r = 0; r < texts.row_count(); ++r) {
    const std::string_view f8 = texts.text(r, 0), f4 = texts.text(r, 1);
    // Counts server texts in exponent form. The fixture's exponent range makes these common.
    exponent_forms += f8.find('e') != std::string_view::npos;
    double d{};
    float f{};
    std::from_chars(f8.data(), f8.data() + f8.size(), d);
    std::from_chars(f4.data(), f4.data() + f4.size(), f);
    // Each cell must equal float_text of the parsed server text, whether the server sent a
    // positional or an exponent form.
    ASSERT_EQ(cells.rows[r][0], CellValue::text(fw::float_text(d))) << f8;
    ASSERT_EQ(cells.rows[r][1], CellValue::text(fw::float_text(f))) << f4;
  }
  // More than 1000 exponent forms shows that the parsing path was exercised, not only pass-through
  // texts.
  EXPECT_GT(exponent_forms, 1000);  // both paths were taken
}

// A database whose sessions start with extra_float_digits = 0 (rounded float text) and
// bytea_output = escape: the cells must not change.
TEST_F(TableReadsTest, ExactWhateverTheServerSessionDefaults) {
  fw::test::ScratchDatabase lossy("fw_reads_lossy", R"sql(
    ALTER DATABASE fw_reads_lossy SET extra_float_digits = 0;
    ALTER DATABASE fw_reads_lossy SET bytea_output = 'escape';
    CREATE TABLE v (f4 float4, f8 float8, by bytea);
    INSERT INTO v VALUES (1.0000001, 0.30000000000000004, '\x00ff41');
  )sql");
  {
    // The premise: a plain session of this database rounds and escapes.
    const auto* db = fw::test::test_db();
    // Opened directly with connection parameters, so the session keeps the database's own
    // defaults.
    fw::pg::Connection raw = fw::pg::Connection::open({{"host", db->host},
                                               {"port", std::to_string(db->port)},
                                               {"dbname", lossy.name()},
                                               {"user", db->user},
                                               {"password", db->password}});
    const fw::pg::Result plain = raw.query("SELECT f4, f8, by FROM v");
    // With extra_float_digits = 0, 1.0000001 comes back rounded to "1" and 0.30000000000000004 to
    // "0.3".
    ASSERT_EQ(plain.text(0, 0), "1");
    ASSERT_EQ(plain.text(0, 1), "0.3");
    // The escape output differs from the hex form the App must still return.
    ASSERT_NE(plain.text(0, 2), "\\x00ff41");
  }
  App app;
  app.connect(config_for(lossy.name()));
  const Table* v = app.find_table("public", "v");
  ASSERT_NE(v, nullptr);
  // The App's own connection must give exact texts despite the database defaults.
  const QueryResult r = app.fetch_page(*v, 0, 10);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0], CellValue::text("1.0000001"));
  EXPECT_EQ(r.rows[0][1], CellValue::text("0.30000000000000004"));
  EXPECT_EQ(r.rows[0][2], CellValue::blob("\\x00ff41"));
}

TEST_F(TableReadsTest, PagesComeFromLimitAndOffset) {
  const Table& numbers = table("public", "numbers");
  struct Case {
    std::uint64_t offset, limit;
    std::vector<std::string> values;
  };
  constexpr auto MAX = std::numeric_limits<std::uint64_t>::max();
  // Offsets and limits are unsigned 64-bit. MAX exceeds bigint, yet a MAX limit reads all rows and
  // a MAX offset reads none, with no error.
  const std::vector<Case> cases = {
      {0, 500, {"1", "2", "3", "4", "5"}},
      {1, 2, {"2", "3"}},
      {4, 10, {"5"}},
      {5, 10, {}},  // just past the end
      {99, 10, {}},
      {0, 0, {}},                           // a limit of 0
      {0, MAX, {"1", "2", "3", "4", "5"}},  // beyond bigint: all rows, not an error
      {MAX, 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + " limit " + std::to_string(c.limit));
    const QueryResult r = app_->fetch_page(numbers, c.offset, c.limit);
    EXPECT_EQ(column(r, 0), c.values);
    // No rows, no column names.
    EXPECT_EQ(r.columns,
              c.values.empty() ? std::vector<std::string>{} : std::vector<std::string>{"n"});
  }
  // The same holds for an empty table, read whole or by page.
  const QueryResult empty = app_->fetch_all(table("public", "empty_one"));
  EXPECT_TRUE(empty.columns.empty());
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_TRUE(app_->fetch_page(table("public", "empty_one"), 0, 500).columns.empty());
}

TEST_F(TableReadsTest, ReadsNameTheTableBySchemaAndQuotedName) {
  // The schema picks the table: other.numbers has column m, not n.
  const QueryResult other = app_->fetch_all(table("other", "numbers"));
  EXPECT_EQ(other.columns, std::vector<std::string>{"m"});
  EXPECT_EQ(column(other, 0), std::vector<std::string>{"42"});
  // The C++ name we"ird is the SQL identifier with a doubled quote. The read must quote it, and
  // the column name keeps its quote.
  const QueryResult weird = app_->fetch_page(table("public", "we\"ird"), 0, 5);
  EXPECT_EQ(weird.columns, std::vector<std::string>{"a\"b"});
  EXPECT_EQ(column(app_->fetch_all(table("public", "small_numbers")), 0),
            (std::vector<std::string>{"1", "2"}));
}

// Lookup matches schema and name exactly: no case folding and no trimming.
TEST_F(TableReadsTest, FindTableIsExact) {
  ASSERT_NE(app_->find_table("public", "numbers"), nullptr);
  EXPECT_EQ(app_->find_table("public", "numbers")->schema, "public");
  EXPECT_EQ(app_->find_table("other", "numbers")->schema, "other");
  EXPECT_NE(app_->find_table("public", "small_numbers"), nullptr);  // views too
  EXPECT_EQ(app_->find_table("other", "empty_one"), nullptr);       // wrong schema
  EXPECT_EQ(app_->find_table("public", "Numbers"), nullptr);        // letter case
  EXPECT_EQ(app_->find_table("PUBLIC", "numbers"), nullptr);
  EXPECT_EQ(app_->find_table("public", "numbers "), nullptr);
  // A new App has loaded no catalog, so it finds nothing.
  EXPECT_EQ(App{}.find_table("public", "numbers"), nullptr);  // no catalog
}

TEST_F(TableReadsTest, FailuresAreAppErrors) {
  Table numbers = table("public", "numbers");
  try {
    // This App was never given a configuration or connected.
    App{}.fetch_page(numbers, 0, 10);
    FAIL() << "read without a configuration";
  } catch (const AppError& e) {
    EXPECT_EQ(e.display_text(), "Not connected");
  }
  // A table dropped after the catalog was loaded: the server's error, no partial result.
  fw::test::admin_sql("DROP TABLE doomed", db_->name());
  try {
    app_->fetch_all(table("public", "doomed"));
    FAIL() << "read of a dropped table";
  } catch (const AppError& e) {
    // The server's message names the table by schema and name.
    EXPECT_EQ(e.display_text(), "db error: ERROR: relation \"public.doomed\" does not exist");
  }
  fw::ConnectionConfig unreachable = config_for(db_->name());
  unreachable.password = "wrong";
  App refused;
  // The config is set but connect is never called. The read itself tries to connect, the wrong
  // password is refused, and an AppError results.
  refused.config = unreachable;
  EXPECT_THROW(refused.fetch_all(numbers), AppError);
}

}  // namespace
