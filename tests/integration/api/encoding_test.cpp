// Text is the database's text in UTF-8, whatever the database's encoding or the role's
// client_encoding: through the data route and in every export file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "api_server.hpp"
#include "http_client.hpp"
#include "run_process.hpp"
#include "test_db.hpp"

namespace fw::test {
namespace {

// TEMPLATE template0 lets CREATE DATABASE take an encoding and locale that differ from
// template1's.
constexpr const char* LATIN1_DB = "fw_api_latin1";
constexpr const char* LATIN1_OPTIONS =
    "ENCODING 'LATIN1' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'";

// Names and values that LATIN1 holds and UTF-8 writes in two bytes a character.
constexpr const char* LATIN1_SETUP = R"sql(
  CREATE TABLE "crème" (id int, "café" text);
  INSERT INTO "crème" VALUES
    (1, 'café ü'), (2, 'naïve, "déjà vu"'), (3, NULL), (4, E'½ « » © ÿ\nÀÉÎÕÜß');
)sql";
// The table name is percent-encoded as its UTF-8 bytes, as the route expects.
constexpr const char* CREME = "/api/table/public/cr%C3%A8me/";

// psql as the test role on `database`, speaking UTF-8 as the program does.
ProcessResult psql(const std::string& database, const std::vector<std::string>& args) {
  // The conninfo sets client_encoding=UTF8, so psql's output can be compared byte for byte with
  // the server's UTF-8 replies. -X skips the startup file, -At prints bare unaligned rows, and
  // ON_ERROR_STOP turns a failing command into a nonzero exit.
  const TestDb* db = test_db();
  std::vector<std::string> argv = {"psql",
                                   "-X",
                                   "-q",
                                   "-At",
                                   "-v",
                                   "ON_ERROR_STOP=1",
                                   "-d",
                                   "host=" + db->host + " port=" + std::to_string(db->port) +
                                       " dbname=" + database + " user=" + db->user +
                                       " password=" + db->password + " client_encoding=UTF8"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv);
}

// The process id in the name keeps runs in separate processes apart. The file is written in binary
// mode so the export's bytes reach psql unchanged.
std::string write_temp(const std::string& body) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("fw-encoding-" + std::to_string(::getpid()) + ".sql");
  std::ofstream(path, std::ios::binary) << body;
  return path.string();
}

TEST(Encoding, ALatin1DatabaseReadsAndExportsAsUtf8) {
  FW_REQUIRE_DB();
  const ScratchDatabase db(LATIN1_DB, LATIN1_SETUP, LATIN1_OPTIONS);
  const ApiServer server(test_config(LATIN1_DB));
  const auto get = [&](const std::string& what) { return http_get(server.port(), CREME + what); };

  const HttpReply data = get("data");
  ASSERT_EQ(data.status, 200u) << data.body;
  // In the data route a NULL arrives as the text "null", and every accented character arrives as
  // UTF-8.
  EXPECT_EQ(nlohmann::json::parse(data.body)["rows"],
            nlohmann::json::parse(R"([["1", "café ü"], ["2", "naïve, \"déjà vu\""],
                                      ["3", "null"], ["4", "½ « » © ÿ\nÀÉÎÕÜß"]])"));

  const HttpReply csv = get("export/csv");
  ASSERT_EQ(csv.status, 200u) << csv.body;
  // The CSV export must equal psql's own \copy of the table with a header, converted to UTF-8 by
  // its session.
  const ProcessResult copied = psql(LATIN1_DB, {"-c", R"(\copy "crème" to stdout csv header)"});
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(csv.body, copied.out);

  const HttpReply json = get("export/json");
  ASSERT_EQ(json.status, 200u) << json.body;
  const auto objects = nlohmann::json::parse(json.body);
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0]["café"], "café ü");
  EXPECT_EQ(objects[1]["café"], "naïve, \"déjà vu\"");
  // The JSON export gives a NULL as JSON null, unlike the "null" text of the data route.
  EXPECT_EQ(objects[2]["café"], nullptr);
  EXPECT_EQ(objects[3]["café"], "½ « » © ÿ\nÀÉÎÕÜß");

  // The SQL file, run by psql into an empty copy, gives the same rows back.
  const HttpReply sql = get("export/sql");
  ASSERT_EQ(sql.status, 200u) << sql.body;
  std::string body = sql.body;
  // Every mention of the source table is renamed so the file inserts into the empty copy. The loop
  // searches from the start each time and still ends, because the replacement text does not
  // contain the searched text.
  const std::string from = R"("public"."crème")";
  for (std::size_t at; (at = body.find(from)) != std::string::npos;)
    body.replace(at, from.size(), R"("public"."copy of crème")");
  admin_sql(R"(CREATE TABLE "copy of crème" (LIKE "crème"))", LATIN1_DB);
  const std::string file = write_temp(body);
  const ProcessResult loaded = psql(LATIN1_DB, {"-f", file});
  std::filesystem::remove(file);
  ASSERT_EQ(loaded.status, 0) << loaded.err << "\n" << body;
  // EXCEPT ALL taken both ways counts differing rows with their multiplicity, so 0 means both
  // tables hold the same rows the same number of times.
  const ProcessResult differing = psql(
      LATIN1_DB, {"-c", R"(SELECT count(*) FROM ((TABLE "crème" EXCEPT ALL TABLE "copy of crème")
                           UNION ALL (TABLE "copy of crème" EXCEPT ALL TABLE "crème")) d)"});
  EXPECT_EQ(differing.out, "0\n") << differing.err;
}

// A login role of its own whose sessions default to LATIN1, for one test.
class Latin1Role {
 public:
  static constexpr const char* NAME = "fw_latin1_reader";
  static constexpr const char* PASSWORD = "latin1-secret";
  // Any role of this name is dropped first so that CREATE ROLE cannot fail on a leftover. The
  // role's default client_encoding is then set to LATIN1.
  Latin1Role() {
    admin_sql(std::string("DROP ROLE IF EXISTS ") + NAME + "; CREATE ROLE " + NAME +
              " LOGIN PASSWORD '" + PASSWORD + "'; ALTER ROLE " + NAME +
              " SET client_encoding = 'LATIN1'");
  }
  ~Latin1Role() {
    // Errors are swallowed because an exception leaving a destructor would end the program.
    try {
      admin_sql(std::string("DROP ROLE IF EXISTS ") + NAME);
    } catch (...) {
    }
  }
};

// LATIN1 has no check mark, so "✓ done" can reach each route only if the server's sessions read in
// UTF-8 despite the role's default.
TEST(Encoding, ARoleWithItsOwnEncodingReadsWhatLatin1Lacks) {
  FW_REQUIRE_DB();
  const Latin1Role role;
  auto db = std::make_unique<ScratchDatabase>("fw_api_role_encoding", std::string(R"sql(
    CREATE TABLE marks (id int, mark text);
    INSERT INTO marks VALUES (1, '✓ done'), (2, 'café');
    GRANT SELECT ON marks TO )sql") + Latin1Role::NAME);
  ConnectionConfig config = test_config(db->name());
  config.user = Latin1Role::NAME;
  config.password = Latin1Role::PASSWORD;
  // The database and server are held by pointer so they can be ended explicitly below. The role
  // was declared first, so its destructor runs last.
  auto server = std::make_unique<ApiServer>(config);

  // SCOPED_TRACE tags every failure inside the loop with the route being tried.
  for (const char* target : {"data", "export/csv", "export/json", "export/sql"}) {
    SCOPED_TRACE(target);
    const HttpReply reply =
        http_get(server->port(), std::string("/api/table/public/marks/") + target);
    EXPECT_EQ(reply.status, 200u);
    EXPECT_NE(reply.body.find("✓ done"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("café"), std::string::npos) << reply.body;
  }
  const HttpReply query =
      http_post_json(server->port(), "/api/query", R"({"sql":"SELECT mark FROM marks"})");
  EXPECT_EQ(query.body, R"({"results":[{"columns":["mark"],"rows":[["✓ done"],["café"]]}]})");
  // The database goes before the role its grant names.
  server.reset();
  db.reset();
}

// A SQL_ASCII database converts nothing: its bytes arrive as stored, whether they are
// UTF-8 or not, as they always have.
TEST(Encoding, ASqlAsciiDatabaseKeepsItsBytes) {
  FW_REQUIRE_DB();
  const ScratchDatabase db("fw_api_sql_ascii", R"sql(
    CREATE TABLE raw (t text);
    INSERT INTO raw VALUES ('✓ utf-8'), (E'caf\xe9 latin1');
  )sql",
                           "ENCODING 'SQL_ASCII' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
  const ApiServer server(test_config(db.name()));
  const HttpReply data = http_get(server.port(), "/api/table/public/raw/data");
  ASSERT_EQ(data.status, 200u) << data.body;
  // In the data route's JSON, the stray LATIN1 byte becomes the replacement character U+FFFD,
  // whereas the CSV export below keeps the byte exactly as stored.
  EXPECT_EQ(nlohmann::json::parse(data.body)["rows"],
            nlohmann::json::parse(R"([["✓ utf-8"], ["caf\ufffd latin1"]])"));
  const HttpReply csv = http_get(server.port(), "/api/table/public/raw/export/csv");
  EXPECT_EQ(csv.body, "t\n✓ utf-8\ncaf\xe9 latin1\n");
  const HttpReply query =
      http_post_json(server.port(), "/api/query", R"({"sql":"SELECT count(*) FROM raw"})");
  EXPECT_EQ(query.body, R"({"results":[{"columns":["count"],"rows":[["2"]]}]})");
}

}  // namespace
}  // namespace fw::test
