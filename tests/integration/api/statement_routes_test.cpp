// The query and script routes and the reading of their bodies.
#include "fixture.hpp"

namespace fw::test {

// The SQL is wrapped by nlohmann::json, so quotes and newlines are escaped. Input that is empty,
// blank or only semicolons yields an empty results list. A query with no rows here also reports no
// columns, and duplicate column names are kept. Every cell is a string: SQL NULL and the text
// 'null' both read "null", and bytea shows as "[Blob]".
TEST_F(ApiTest, QueryRepliesOneResultSetPerStatement) {
  struct Case {
    const char* sql;
    const char* reply;
  };
  const Case cases[] = {
      {"SELECT 1 AS a", R"({"results":[{"columns":["a"],"rows":[["1"]]}]})"},
      {"", R"({"results":[]})"},
      {"  \n ", R"({"results":[]})"},
      {";;;", R"({"results":[]})"},
      {"SELECT 1 AS a WHERE false; SELECT 'x' AS b, 'y' AS b",
       R"({"results":[{"columns":[],"rows":[]},{"columns":["b","b"],"rows":[["x","y"]]}]})"},
      {"SELECT NULL AS n, '\\x01'::bytea AS b, 1.5::numeric AS d, 'null' AS t, true AS f",
       R"({"results":[{"columns":["n","b","d","t","f"],"rows":[["null","[Blob]","1.5","null","true"]]}]})"},
      {"SELECT 'ünï \"q\"' AS u", R"({"results":[{"columns":["u"],"rows":[["ünï \"q\""]]}]})"},
  };
  for (const auto& c : cases) {
    const auto reply = post("/api/query", nlohmann::json{{"sql", c.sql}}.dump());
    EXPECT_EQ(reply.status, 200u) << c.sql << reply.body;
    EXPECT_EQ(reply.body, c.reply) << c.sql;
  }
}

// Statement 1 inserts, statement 2 fails, and statement 3 must never run. The later log query
// expects only the row 1, so effects before the failure stay and nothing after it runs.
TEST_F(ApiTest, FailedStatementStopsTheRunAndKeepsEarlierEffects) {
  admin_sql("CREATE TABLE IF NOT EXISTS run_log (n int)", API_DB);
  const auto reply =
      post("/api/query", nlohmann::json{{"sql",
                                         "INSERT INTO run_log VALUES (1);\nSELECT * FROM "
                                         "no_such_table; INSERT INTO run_log VALUES (3)"}}
                             .dump());
  EXPECT_EQ(reply.status, 400u);
  const std::string error = nlohmann::json::parse(reply.body)["error"];
  // The quoted statement keeps its text as written, including the newline that followed the first
  // semicolon. That newline is the blank line after the first "---", and the text is cut with
  // "...".
  EXPECT_TRUE(error.starts_with(
      "Statement 2/3 failed:\n---\n\nSELECT * FROM no_such_table...\n---\ndb error"))
      << error;
  const auto log =
      nlohmann::json::parse(post("/api/query", R"({"sql":"SELECT n FROM run_log"})").body);
  EXPECT_EQ(log["results"][0]["rows"], nlohmann::json::parse(R"([["1"]])"));

  // The script route numbers its statements the same way; "SELEC" is a syntax error in statement 2
  // of 2.
  const auto script = post("/api/script", R"({"sql":"SELECT 1; SELEC 2"})");
  EXPECT_EQ(script.status, 400u);
  EXPECT_NE(script.body.find("Statement 2/2 failed:"), std::string::npos);
}

// The script route answers the same fixed message for any success, even for empty SQL or a lone
// semicolon.
TEST_F(ApiTest, ScriptRepliesOnlySuccess) {
  for (const char* sql :
       {"SELECT 1", "", ";", "CREATE TEMP TABLE t (a int); INSERT INTO t VALUES (1)"}) {
    const auto reply = post("/api/script", nlohmann::json{{"sql", sql}}.dump());
    EXPECT_EQ(reply.status, 200u) << sql;
    EXPECT_EQ(reply.body, R"({"message":"Script executed successfully.","status":"ok"})") << sql;
  }
}

// The work of a run left inside a transaction is lost when its connection closes: both
// routes answer an error that says so, and a run that commits is still a success.
TEST_F(ApiTest, RunLeftInsideATransactionIsAnError) {
  admin_sql("CREATE TABLE IF NOT EXISTS tx_log (n int)", API_DB);
  // On each route, two runs end inside a transaction: one left open after an insert, one aborted
  // by 1/0. Both must be 400 with "Transaction rolled back: ". Only the committed run succeeds, so
  // tx_log ends with two rows of 3 and none of 1 or 2.
  for (const char* route : {"/api/query", "/api/script"}) {
    for (const char* sql :
         {"begin; insert into tx_log values (1)", "begin; insert into tx_log values (2); select 1/0"}) {
      const auto reply = post(route, nlohmann::json{{"sql", sql}}.dump());
      EXPECT_EQ(reply.status, 400u) << route << ": " << sql;
      // value("error", "") gives an empty string when the key is missing, so the check fails
      // instead of throwing.
      const std::string error = nlohmann::json::parse(reply.body).value("error", "");
      EXPECT_NE(error.find("Transaction rolled back: "), std::string::npos) << error;
    }
    const auto committed = post(route, R"({"sql":"begin; insert into tx_log values (3); commit"})");
    EXPECT_EQ(committed.status, 200u) << committed.body;
  }
  const auto log = nlohmann::json::parse(
      post("/api/query", R"({"sql":"SELECT n FROM tx_log ORDER BY n"})").body);
  EXPECT_EQ(log["results"][0]["rows"], nlohmann::json::parse(R"([["3"],["3"]])"));
  // Dropped at the end so that the next run starts from an empty table.
  admin_sql("DROP TABLE tx_log", API_DB);
}

// Every case runs on both routes. An object needs a string "sql": other keys are ignored, but a
// repeated "sql" is refused. A one-element array fills "sql" as well. Wrong shapes or types give
// 422 and malformed JSON gives 400, and a two-element array is expected to give 400 rather than
// 422.
TEST_F(ApiTest, BodyReading) {
  struct Case {
    const char* body;
    unsigned status;
    const char* starts;  // start of the reply
  };
  const Case cases[] = {
      {R"({"sql":"SELECT 1 AS a","other":[1,2]})", 200, R"({"results":[{)"},
      {R"(["SELECT 1 AS a"])", 200, R"({"results":[{)"},
      {R"({})", 422, "Failed to deserialize the JSON body into the target type: "},
      {R"({"sql":"SELECT 1","sql":"SELECT 2"})", 422,
       "Failed to deserialize the JSON body into the target type: "},
      {R"({"sql":1})", 422, "Failed to deserialize the JSON body into the target type: "},
      {R"({"sql":null})", 422, "Failed to deserialize the JSON body into the target type: "},
      {R"([])", 422, "Failed to deserialize the JSON body into the target type: "},
      {R"("SELECT 1")", 422, "Failed to deserialize the JSON body into the target type: "},
      {R"(["SELECT 1","x"])", 400, "Failed to parse the request body as JSON: "},
      {R"({"sql":)", 400, "Failed to parse the request body as JSON: "},
      {R"({"sql":"x"} x)", 400, "Failed to parse the request body as JSON: "},
  };
  for (const auto& c : cases) {
    for (const char* route : {"/api/query", "/api/script"}) {
      const auto reply = post(route, c.body);
      EXPECT_EQ(reply.status, c.status) << route << " " << c.body << "\n" << reply.body;
      // A successful script reply is the fixed message, not results, so its start is not compared.
      if (c.status == 200 && std::string(route) == "/api/script") continue;
      EXPECT_TRUE(reply.body.starts_with(c.starts)) << route << " " << c.body << "\n" << reply.body;
    }
  }
  // The 422 text names the target type and, for an array, the number of elements it expects.
  EXPECT_NE(post("/api/query", "5").body.find("expected struct QueryRequest"), std::string::npos);
  EXPECT_NE(post("/api/query", "[]").body.find("struct QueryRequest with 1 element"),
            std::string::npos);

  // A missing type, text/plain and application/jsonx all get 415. The vendor case below shows that
  // a +json type with a charset parameter is accepted.
  for (const auto& headers : std::vector<std::vector<std::pair<std::string, std::string>>>{
           {}, {{"Content-Type", "text/plain"}}, {{"Content-Type", "application/jsonx"}}}) {
    const auto reply =
        http_request(port(), {"POST", "/api/query", headers, R"({"sql":"SELECT 1"})"});
    EXPECT_EQ(reply.status, 415u);
    EXPECT_EQ(reply.body, "Expected request with `Content-Type: application/json`");
  }
  const auto vendor =
      http_request(port(), {"POST",
                            "/api/query",
                            {{"Content-Type", "application/vnd.x+json; charset=utf-8"}},
                            R"({"sql":""})"});
  EXPECT_EQ(vendor.status, 200u);
}

TEST_F(ApiTest, BodyLimitIsTenMebibytes) {
  // 10485760 is 10 × 1024 × 1024.
  constexpr std::size_t LIMIT = 10485760;
  // A comment pads the statement to exactly the limit.
  const std::string head = R"({"sql":"SELECT 1 AS a --)";
  const std::string tail = R"("})";
  // The padding is 'x' characters inside a SQL line comment in the JSON string. The statement
  // stays SELECT 1 AS a, and the body comes to exactly LIMIT bytes.
  std::string body = head + std::string(LIMIT - head.size() - tail.size(), 'x') + tail;
  ASSERT_EQ(body.size(), LIMIT);
  auto reply = post("/api/query", body);
  EXPECT_EQ(reply.status, 200u) << reply.body.substr(0, 200);
  EXPECT_EQ(reply.body, R"({"results":[{"columns":["a"],"rows":[["1"]]}]})");

  // One more 'x' inside the comment makes the body LIMIT + 1 bytes. The expected 413 shows that a
  // body of exactly the limit is allowed and one byte more is not.
  body.insert(head.size(), "x");
  reply = post("/api/query", body);
  EXPECT_EQ(reply.status, 413u);
  EXPECT_EQ(reply.body, "Failed to buffer the request body: length limit exceeded");
}

}  // namespace fw::test
