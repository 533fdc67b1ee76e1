// Export files load back into PostgreSQL unchanged: the CSV through psql's \copy, the SQL
// file as it is; and download names never carry a path separator.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "api_server.hpp"
#include "http_client.hpp"
#include "run_process.hpp"
#include "test_db.hpp"

namespace fw::test {
namespace {

constexpr const char* LOAD_DB = "fw_api_load_back";

// The rows cover what a CSV writer must tell apart: NULL against the texts 'null' and 'NULL' and
// the empty string; carriage return and newline alone and together; quotes; commas; the \. marker;
// surrounding spaces; and bytea, including the empty value.
constexpr const char* SETUP = R"sql(
  CREATE TABLE cases (id int, t text, b bytea);
  INSERT INTO cases VALUES
    (1, NULL, NULL), (2, 'null', '\x'), (3, '', '\x00ff0a0d'), (4, E'cr\ronly', NULL),
    (5, E'lf\nonly', NULL), (6, E'crlf\r\nend', NULL), (7, 'say "hi"', NULL), (8, 'a,b', NULL),
    (9, '\.', NULL), (10, E'\\.\nx', NULL), (11, ' spaced ', NULL), (12, 'NULL', NULL),
    (13, E'\r', NULL), (14, '"', NULL);
  -- One column: a line holding only \. would end COPY's data.
  CREATE TABLE lone (t text);
  -- A value holding a line of just \. is written quoted, as COPY writes it, but psql's
  -- \copy would take that line for the end of the data: it is not part of the round trip.
  INSERT INTO lone VALUES (NULL), (''), ('\.'), ('null');
  CREATE TABLE nocols ();
  INSERT INTO nocols SELECT FROM generate_series(1, 3);
  CREATE SCHEMA "x/y";
  CREATE TABLE "x/y"."a/b" (n int);
  CREATE TABLE "back\slash" (n int);
)sql";

// One scratch database and one server serve the whole suite. They are made once, or not at all
// when there is no test database, and each SetUp runs FW_REQUIRE_DB before a test uses them.
class ExportLoadBack : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (test_db() == nullptr) return;
    db_ = std::make_unique<ScratchDatabase>(LOAD_DB, SETUP);
    server_ = std::make_unique<ApiServer>(test_config(LOAD_DB));
  }
  static void TearDownTestSuite() {
    // The server is ended first, then the database it reads.
    server_.reset();
    db_.reset();
  }
  void SetUp() override { FW_REQUIRE_DB(); }

  static HttpReply get(const std::string& target) { return http_get(server_->port(), target); }
  // The rows in which two tables differ, counted both ways (duplicates kept).
  static std::string difference(const std::string& a, const std::string& b) {
    // The SQL is pasted straight into a JSON string, so the table names passed in must hold no
    // quote or backslash.
    const std::string sql = "select (select count(*) from (table " + a + " except all table " + b +
                            ") d) + (select count(*) from (table " + b + " except all table " + a +
                            ") e) as n";
    return http_post_json(server_->port(), "/api/query", "{\"sql\":\"" + sql + "\"}").body;
  }

  static std::unique_ptr<ScratchDatabase> db_;
  static std::unique_ptr<ApiServer> server_;
};

std::unique_ptr<ScratchDatabase> ExportLoadBack::db_;
std::unique_ptr<ApiServer> ExportLoadBack::server_;

// psql's \copy of `file` into `table`, on a connection of its own.
ProcessResult copy_in(const std::string& table, const std::string& file) {
  const TestDb* db = test_db();
  // psql reads the file's first line as a header, takes the file path in single quotes, and stops
  // with a nonzero status on the first error.
  const std::string conninfo = "host=" + db->host + " port=" + std::to_string(db->port) +
                               " dbname=" + LOAD_DB + " user=" + db->user +
                               " password=" + db->password + " client_encoding=UTF8";
  return run_process({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", conninfo, "-c",
                      "\\copy " + table + " from '" + file + "' csv header"});
}

// The table name and the process id together keep each case's file and each run's files apart.
std::string write_temp(const std::string& name, const std::string& body) {
  const auto path = std::filesystem::temp_directory_path() /
                    (std::string("fw-") + name + "-" + std::to_string(::getpid()) + ".csv");
  std::ofstream(path, std::ios::binary) << body;
  return path.string();
}

TEST_F(ExportLoadBack, CsvIsPostgresCsvAndCopiesBackExactly) {
  struct Case {
    const char* table;
    const char* body;
  };
  // In the expected bodies, NULL is an empty bare field and the empty string is a quoted "".
  // Values holding CR, LF, a quote, a comma or \. are quoted, with inner quotes doubled. ' spaced
  // ' and the NULL text stay bare, and bytea is written as \x hex. In lone, a NULL row is an empty
  // line.
  const Case cases[] = {
      {"cases",
       "id,t,b\n"
       "1,,\n"
       "2,null,\\x\n"
       "3,\"\",\\x00ff0a0d\n"
       "4,\"cr\ronly\",\n"
       "5,\"lf\nonly\",\n"
       "6,\"crlf\r\nend\",\n"
       "7,\"say \"\"hi\"\"\",\n"
       "8,\"a,b\",\n"
       "9,\"\\.\",\n"
       "10,\"\\.\nx\",\n"
       "11, spaced ,\n"
       "12,NULL,\n"
       "13,\"\r\",\n"
       "14,\"\"\"\",\n"},
      {"lone", "t\n\n\"\"\n\"\\.\"\nnull\n"},
  };
  for (const auto& c : cases) {
    const HttpReply reply = get(std::string("/api/table/public/") + c.table + "/export/csv");
    ASSERT_EQ(reply.status, 200u) << c.table;
    EXPECT_EQ(reply.body, c.body) << c.table;

    const std::string copy = std::string("copy_of_") + c.table;
    // LIKE gives the copy the same columns and types. Dropping it first lets the case run again on
    // the same database.
    admin_sql("DROP TABLE IF EXISTS " + copy + "; CREATE TABLE " + copy + " (LIKE " + c.table + ")",
              LOAD_DB);
    const std::string file = write_temp(c.table, reply.body);
    const ProcessResult loaded = copy_in(copy, file);
    std::filesystem::remove(file);
    ASSERT_EQ(loaded.status, 0) << c.table << ": " << loaded.err;
    EXPECT_EQ(difference(c.table, copy), R"({"results":[{"columns":["n"],"rows":[["0"]]}]})")
        << c.table;
  }
}

TEST_F(ExportLoadBack, RowsOfATableWithoutColumnsLoadBack) {
  // A table without columns is exported as one DEFAULT VALUES insert per row, three here.
  const HttpReply reply = get("/api/table/public/nocols/export/sql");
  ASSERT_EQ(reply.status, 200u);
  const std::string line = "INSERT INTO \"public\".\"nocols\" DEFAULT VALUES;\n";
  EXPECT_EQ(reply.body, line + line + line);

  std::string sql = reply.body;
  for (std::size_t at; (at = sql.find("\"public\".\"nocols\"")) != std::string::npos;)
    sql.replace(at, 17, "copy_of_nocols");
  admin_sql("DROP TABLE IF EXISTS copy_of_nocols; CREATE TABLE copy_of_nocols ();" + sql, LOAD_DB);
  const HttpReply count = http_post_json(server_->port(), "/api/query",
                                         R"({"sql":"select count(*) from copy_of_nocols"})");
  EXPECT_EQ(count.body, R"({"results":[{"columns":["count"],"rows":[["3"]]}]})");
}

TEST_F(ExportLoadBack, DownloadNamesHaveNoPathSeparators) {
  struct Case {
    const char* path;
    const char* disposition;
  };
  // Slashes and backslashes in either name become underscores, the schema and table are joined by
  // an underscore, and the extension follows the export kind.
  const Case cases[] = {
      {"/api/table/x%2Fy/a%2Fb/export/csv", "attachment; filename=\"x_y_a_b.csv\""},
      {"/api/table/public/back%5Cslash/export/json",
       "attachment; filename=\"public_back_slash.json\""},
  };
  for (const auto& c : cases) {
    const HttpReply reply = get(c.path);
    ASSERT_EQ(reply.status, 200u) << c.path << reply.body;
    EXPECT_EQ(reply.header("content-disposition"), c.disposition) << c.path;
  }
}

}  // namespace
}  // namespace fw::test
