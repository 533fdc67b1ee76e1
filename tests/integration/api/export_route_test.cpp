// The export route: the three files, the rows chosen and the download names.
#include "fixture.hpp"

#include "platform/http/text.hpp"

namespace fw::test {

// Fields holding a comma, a double quote, LF or CR are wrapped in quotes, and inner quotes are
// doubled. Row 11's outer spaces and the number 1.5 stay bare. The download name joins schema and
// table with an underscore.
TEST_F(ApiTest, CsvIsPostgresCsv) {
  const auto reply = get("/api/table/public/cells/export/csv");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "text/csv; charset=utf-8");
  EXPECT_EQ(reply.header("content-disposition"), "attachment; filename=\"public_cells.csv\"");
  // NULL is the empty field, the empty text "" and the text null stays itself; a byte
  // array is its hex text.
  EXPECT_EQ(reply.body,
            "id,t,b,num\n"
            "1,plain,,1.5\n"
            "2,\"has,comma\",\\x00ff,\n"
            "3,\"has \"\"quote\"\"\",,\n"
            "4,\"line\nfeed\",,\n"
            "5,\"cr\ronly\",,\n"
            "6,null,,\n"
            "7,,,\n"
            "8,it's,,\n"
            "9,\"\",,\n"
            "10,NULL,,\n"
            "11, spaced ,,\n"
            "12,ünï,,\n");
  // %22 in the path is the quote in the table name. The header quotes co"l for its quote and x,y
  // for its comma. The apostrophe in it's needs no quoting.
  EXPECT_EQ(get("/api/table/public/quo%22te/export/csv").body, "\"co\"\"l\",\"x,y\"\nit's,v\n");
}

TEST_F(ApiTest, JsonObjectsHaveSortedKeysAndRealNullsOnly) {
  // limit=2 takes ids 1 and 2. Every non-NULL value, numbers included, is a JSON string, and keys
  // are sorted, so b comes before id. The output is indented by two spaces.
  auto reply = get("/api/table/public/cells/export/json?limit=2");
  EXPECT_EQ(reply.header("content-type"), "application/json");
  EXPECT_EQ(reply.body,
            "[\n"
            "  {\n    \"b\": null,\n    \"id\": \"1\",\n    \"num\": \"1.5\",\n    \"t\": "
            "\"plain\"\n  },\n"
            "  {\n    \"b\": \"\\\\x00ff\",\n    \"id\": \"2\",\n    \"num\": null,\n    \"t\": "
            "\"has,comma\"\n  }\n"
            "]");
  // The text null stays a string; only the real NULL is null.
  const auto rows = nlohmann::json::parse(get("/api/table/public/cells/export/json").body);
  // All twelve rows of cells, since the default limit is above that.
  ASSERT_EQ(rows.size(), 12u);
  // Indexes are zero-based, so rows[5] is id 6.
  EXPECT_EQ(rows[5]["t"], "null");
  EXPECT_TRUE(rows[6]["t"].is_null());
  EXPECT_EQ(rows[9]["t"], "NULL");
  EXPECT_EQ(rows[3]["t"], "line\nfeed");
  EXPECT_EQ(rows[11]["t"], "ünï");

  // Table ba has columns b then a. The JSON keys are sorted to a, b, while the CSV below keeps the
  // table's column order.
  EXPECT_EQ(get("/api/table/public/ba/export/json").body,
            "[\n  {\n    \"a\": \"A\",\n    \"b\": \"B\"\n  }\n]");
  EXPECT_EQ(get("/api/table/public/ba/export/csv").body, "b,a\nB,A\n");
}

TEST_F(ApiTest, SqlInsertsQuoteNamesAndValues) {
  auto reply = get("/api/table/public/cells/export/sql?limit=2");
  EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
  // Every non-NULL value, numbers included, is a single-quoted literal. The bytea hex text goes in
  // an E'' literal with its backslash doubled, and NULL stays bare.
  EXPECT_EQ(reply.body,
            "INSERT INTO \"public\".\"cells\" (\"id\", \"t\", \"b\", \"num\") VALUES ('1', "
            "'plain', NULL, '1.5');\n"
            "INSERT INTO \"public\".\"cells\" (\"id\", \"t\", \"b\", \"num\") VALUES ('2', "
            "'has,comma', E'\\\\x00ff', NULL);\n");
  // Identifiers are double-quoted with inner quotes doubled, and the apostrophe in the literal is
  // doubled.
  EXPECT_EQ(get("/api/table/public/quo%22te/export/sql").body,
            "INSERT INTO \"public\".\"quo\"\"te\" (\"co\"\"l\", \"x,y\") VALUES ('it''s', 'v');\n");
  EXPECT_EQ(get("/api/table/public/ba/export/sql").body,
            "INSERT INTO \"public\".\"ba\" (\"b\", \"a\") VALUES ('B', 'A');\n");

  // The file loads back into a table of the same shape with every value intact, the
  // byte array and the texts "null" and "" included.
  admin_sql(
      "CREATE SCHEMA IF NOT EXISTS copy; DROP TABLE IF EXISTS copy.cells;"
      "CREATE TABLE copy.cells (LIKE public.cells)",
      API_DB);
  std::string sql = get("/api/table/public/cells/export/sql").body;
  // 16 is the length of "public"."cells". Each occurrence is replaced, so every INSERT targets
  // copy.cells.
  for (std::size_t at; (at = sql.find("\"public\".\"cells\"")) != std::string::npos;)
    sql.replace(at, 16, "\"copy\".\"cells\"");
  admin_sql(sql, API_DB);
  const auto diff = post(
      "/api/query",
      R"({"sql":"SELECT count(*) FROM (SELECT * FROM public.cells EXCEPT SELECT * FROM copy.cells) d"})");
  // A count of 0 from EXCEPT means no row of public.cells is missing from the copy.
  EXPECT_EQ(diff.body, R"({"results":[{"columns":["count"],"rows":[["0"]]}]})");
}

TEST_F(ApiTest, ExportRowsChosenByLimitOffsetAndCachedCount) {
  struct Case {
    const char* query;
    const char* table;
    std::size_t rows;
    int first;
  };
  // rows6000 with no query yields 5000 rows starting at n=1, so the default limit is 5000. With
  // offset=10 the rows start at n=11.
  const Case cases[] = {
      {"", "rows6000", 5000, 1},
      {"?offset=10", "rows6000", 5000, 11},
      {"?limit=500&offset=1000", "rows6000", 500, 1001},
      {"?limit=500", "rows501", 500, 1},
      {"?offset=10", "rows501", 501, 1},  // cached count at most 5000: read whole
      {"?limit=0", "rows501", 0, 0},
  };
  for (const auto& c : cases) {
    const auto body =
        get(std::string("/api/table/public/") + c.table + "/export/csv" + c.query).body;
    std::vector<std::string> lines;
    // Each newline ends a line, so lines holds the header plus one entry per row, hence the minus
    // one below.
    for (std::size_t start = 0, end; (end = body.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.push_back(body.substr(start, end - start));
    // Even limit=0 returns the CSV header, so a CSV body is never empty.
    ASSERT_FALSE(lines.empty()) << c.query;
    EXPECT_EQ(lines.size() - 1, c.rows) << c.table << c.query;
    // With no data rows, lines[1] does not exist.
    if (c.rows > 0) {
      EXPECT_EQ(lines[0], "n");
      EXPECT_EQ(lines[1], std::to_string(c.first)) << c.table << c.query;
    }
  }
  // No rows: the CSV still has its header, as COPY writes it; the others are empty.
  struct Empty {
    const char* path;
    const char* header;
  };
  for (const Empty& e : {Empty{"/api/table/public/empty/export/", "a,b\n"},
                         Empty{"/api/table/public/users/export/", "id,name\n"},
                         Empty{"/api/table/public/quo%22te/export/", "\"co\"\"l\",\"x,y\"\n"}}) {
    for (const char* q : {"", "?limit=0", "?offset=100&limit=5"}) {
      // The no-query case runs only for the empty table. Offset 100 is past every row of users (2
      // rows) and quo"te (1 row).
      if (std::string(e.path).find("empty") == std::string::npos && *q == '\0') continue;
      const std::string at = std::string(e.path) + "csv" + q;
      EXPECT_EQ(get(at).body, e.header) << at;
      EXPECT_EQ(get(std::string(e.path) + "json" + q).body, "[]") << at;
      EXPECT_EQ(get(std::string(e.path) + "sql" + q).body, "") << at;
    }
  }
}

TEST_F(ApiTest, ExportFailures) {
  // Format names match case-sensitively: CSV and Json fail just as xml does.
  for (const char* format : {"CSV", "xml", "Json"}) {
    const auto reply = get(std::string("/api/table/public/users/export/") + format);
    EXPECT_EQ(reply.status, 400u) << format;
    EXPECT_EQ(reply.body, "Unsupported format. Use csv, json, or sql.");
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
  }
  // The read comes before the format check.
  auto reply = get("/api/table/public/dropped/export/xml");
  EXPECT_EQ(reply.status, 500u);
  EXPECT_TRUE(reply.body.starts_with(R"({"error":"db error)")) << reply.body;
  // `nothing` is absent from the catalog.
  reply = get("/api/table/public/nothing/export/csv");
  EXPECT_EQ(reply.status, 404u);
  EXPECT_EQ(reply.body, R"({"error":"Table not found"})");
  EXPECT_EQ(get("/api/table/public/users/export/csv?limit=x").status, 400u);
}

TEST_F(ApiTest, DownloadNamesAreAlwaysValidHeaders) {
  struct Case {
    const char* path;
    const char* disposition;  // exact, or the start of it when `utf8` is set
    const char* utf8;         // the filename* form, percent-decoded
  };
  // The quote in quo"te is backslash-escaped and the line feed becomes _. In the last case / and é
  // become _ in the ASCII name, while ?, #, % and spaces stay. The UTF-8 name goes in filename*.
  const Case cases[] = {
      {"/api/table/public/users/export/json", "attachment; filename=\"public_users.json\"",
       nullptr},
      {"/api/table/public/quo%22te/export/sql", "attachment; filename=\"public_quo\\\"te.sql\"",
       nullptr},
      {"/api/table/public/line%0Abreak/export/csv",
       "attachment; filename=\"public_line_break.csv\"", nullptr},
      {"/api/table/odd%20schema/a%2Fb%3Fc%23d%25e%20f%20%C3%A9/export/csv",
       "attachment; filename=\"odd schema_a_b?c#d%e f _.csv\"", "odd schema_a_b?c#d%e f é.csv"},
  };
  for (const auto& c : cases) {
    const auto reply = get(c.path);
    ASSERT_EQ(reply.status, 200u) << c.path << reply.body;
    const std::string value = reply.header("content-disposition").value_or("");
    if (c.utf8 == nullptr) {
      EXPECT_EQ(value, c.disposition) << c.path;
    } else {
      EXPECT_TRUE(value.starts_with(c.disposition)) << value;
      const auto star = value.find("; filename*=UTF-8''");
      ASSERT_NE(star, std::string::npos) << value;
      // 19 is the length of "; filename*=UTF-8''".
      EXPECT_EQ(fw::http::percent_decode(value.substr(star + 19)), c.utf8);
    }
  }
}

}  // namespace fw::test
