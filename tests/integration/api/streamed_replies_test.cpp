// Large results are written into the reply as their rows arrive: a statement that fails
// after rows have come still answers only its error, and a large reply holds every row.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api_server.hpp"
#include "app/app.hpp"
#include "http_client.hpp"
#include "test_db.hpp"

namespace fw::test {
namespace {

constexpr const char* STREAM_DB = "fw_api_streamed_replies";

// Row 5000 of `breaks_late` divides by zero once `fail_switch` holds a row (empty during
// the catalog load, which counts the view's rows).
constexpr const char* SETUP = R"sql(
  CREATE TABLE fail_switch (on_ bool);
  CREATE VIEW breaks_late AS
    SELECT g, CASE WHEN EXISTS (SELECT 1 FROM fail_switch) THEN 1 / (g - 5000) ELSE 0 END AS q,
           repeat('y', 50) AS filler
    FROM generate_series(1, 10000) g;
)sql";

TEST(StreamedReplies, FailurePartWayAnswersOnlyTheErrorAndLargeRepliesAreWhole) {
  FW_REQUIRE_DB();
  ScratchDatabase db(STREAM_DB, SETUP);
  ApiServer server(test_config(STREAM_DB));

  const auto whole =
      nlohmann::json::parse(http_post_json(server.port(), "/api/query",
                                           R"({"sql":"SELECT * FROM breaks_late; SELECT 2 AS b"})")
                                .body);
  ASSERT_EQ(whole["results"].size(), 2u);
  EXPECT_EQ(whole["results"][0]["rows"].size(), 10000u);
  EXPECT_EQ(whole["results"][0]["rows"][9999],
            nlohmann::json::array({"10000", "0", std::string(50, 'y')}));
  EXPECT_EQ(whole["results"][1], nlohmann::json::parse(R"({"columns":["b"],"rows":[["2"]]})"));
  const auto page = nlohmann::json::parse(
      http_get(server.port(), "/api/table/public/breaks_late/data?limit=20000").body);
  EXPECT_EQ(page["rows"].size(), 10000u);
  EXPECT_EQ(page["total"], 10000u);

  // Cells as the row conversion shows them, whatever their type.
  const std::string cells_sql =
      "SELECT 0.1::float4 AS a, 1e20::float4 AS b, '-0'::float8 AS c, 1.5e-5::float8 AS d, "
      "'NaN'::float8 AS e,"
      " '-Infinity'::float4 AS f, false AS g, '\\x00'::bytea AS h, NULL::int AS i, 12.50::numeric "
      "AS j,"
      " '2024-01-02'::date AS k, 'null' AS l, -7::int8 AS m, U&'\\0001 \"' AS n";
  App app;
  app.connect(test_config(STREAM_DB));
  nlohmann::json expected = nlohmann::json::array();
  const std::vector<QueryResult> direct = app.execute_query(cells_sql);
  for (const CellValue& cell : direct.at(0).rows.at(0)) {
    expected.push_back(std::string(cell.display_text()));
  }
  const auto cells = nlohmann::json::parse(
      http_post_json(server.port(), "/api/query", nlohmann::json{{"sql", cells_sql}}.dump()).body);
  EXPECT_EQ(cells["results"][0]["rows"][0], expected);

  admin_sql("INSERT INTO fail_switch VALUES (true)", STREAM_DB);
  const HttpReply query = http_post_json(server.port(), "/api/query",
                                         R"({"sql":"SELECT 1 AS a; SELECT * FROM breaks_late"})");
  EXPECT_EQ(query.status, 400u);
  EXPECT_TRUE(query.body.starts_with(
      R"({"error":"Statement 2/2 failed:\n---\n SELECT * FROM breaks_late...\n---\ndb error)"))
      << query.body.substr(0, 200);
  const HttpReply data = http_get(server.port(), "/api/table/public/breaks_late/data?limit=20000");
  EXPECT_EQ(data.status, 500u);
  EXPECT_TRUE(data.body.starts_with(R"({"error":"db error)")) << data.body.substr(0, 200);

  // The server goes on as before.
  EXPECT_EQ(http_post_json(server.port(), "/api/query", R"({"sql":"SELECT 1 AS a"})").body,
            R"({"results":[{"columns":["a"],"rows":[["1"]]}]})");
}

}  // namespace
}  // namespace fw::test
