// The info, tables and schema routes, and the framework's own replies around them.
#include "fixture.hpp"

namespace fw::test {

namespace {

// The odd names, percent-encoded as the client puts them into paths.
constexpr const char* ODD_SCHEMA = "odd%20schema";
// The name "a/b?c#d%e f é" that the tables test expects, with each of its slash, question mark,
// hash, percent and space characters and its é percent-encoded. The route must split the path
// first and decode each segment afterwards.
constexpr const char* ODD_NAME = "a%2Fb%3Fc%23d%25e%20f%20%C3%A9";

}  // namespace

// The body is compared byte for byte, so key order, the null error and the host:port server string
// must all match exactly. The counts are 13 tables and 1 view.
TEST_F(ApiTest, InfoNamesTheServerAndCountsTheCatalog) {
  const auto reply = get("/api/info");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "application/json");
  const auto* db = test_db();
  EXPECT_EQ(reply.body, "{\"database\":\"fw_api_routes\",\"error\":null,\"server\":\"" + db->host +
                            ":" + std::to_string(db->port) +
                            "\",\"tableCount\":13,\"viewCount\":1}");
}

TEST_F(ApiTest, TablesListEveryTableAndViewWithSortedKeys) {
  const auto reply = get("/api/tables");
  ASSERT_EQ(reply.status, 200u);
  // Entries are found as substrings. Together they check escaped quotes in names and columns, an
  // empty column list written as [], and the odd name served decoded.
  for (
      const char* entry : {
          R"({"columns":["id","name"],"name":"users","row_count":2,"schema":"public","sql":""})",
          R"({"columns":[],"name":"nocols","row_count":0,"schema":"public","sql":""})",
          R"({"columns":["x"],"name":"a/b?c#d%e f é","row_count":1,"schema":"odd schema","sql":""})",
          R"({"columns":["co\"l","x,y"],"name":"quo\"te","row_count":1,"schema":"public","sql":""})",
      }) {
    EXPECT_NE(reply.body.find(entry), std::string::npos) << entry;
  }
  // Parsed as well, to count the lists and compare the one view in its exact serialized form.
  const auto json = nlohmann::json::parse(reply.body);
  ASSERT_EQ(json["views"].size(), 1u);
  EXPECT_EQ(json["views"][0].dump(),
            R"({"columns":["name"],"name":"user_names","row_count":2,"schema":"public","sql":""})");
  EXPECT_EQ(json["tables"].size(), 13u);
  // Catalog order: schema, then name.
  EXPECT_EQ(json["tables"][0]["schema"], "odd schema");
}

// A found table answers with its columns, its row count and a placeholder comment in sql. Views
// are found by this route too.
TEST_F(ApiTest, SchemaRouteFindsExactNamesOnly) {
  auto reply = get("/api/table/public/users/schema");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, R"({"columns":["id","name"],"name":"users","rowCount":2,"schema":"public",)"
                        R"("sql":"-- Schema definition not available for \"public\".\"users\""})");

  reply = get(std::string("/api/table/") + ODD_SCHEMA + "/" + ODD_NAME + "/schema");
  EXPECT_EQ(reply.status, 200u) << reply.body;
  EXPECT_NE(reply.body.find(R"("name":"a/b?c#d%e f é")"), std::string::npos);
  EXPECT_EQ(get("/api/table/public/user_names/schema").status, 200u);

  // The first two paths differ from real names only in case, so lookup is case-sensitive. A
  // missing table gets the same 404 body.
  for (const char* path : {"/api/table/Public/users/schema", "/api/table/public/Users/schema",
                           "/api/table/public/nothing/schema"}) {
    reply = get(path);
    EXPECT_EQ(reply.status, 404u) << path;
    EXPECT_EQ(reply.body, R"({"error":"Table not found"})") << path;
  }
}

TEST_F(ApiTest, FrameworkReplies) {
  // A path parameter that is not UTF-8 once decoded.
  auto reply = get("/api/table/public/%FF/data");
  EXPECT_EQ(reply.status, 400u);
  EXPECT_EQ(reply.body, "Invalid URL: Invalid UTF-8 in `name`");
  EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");

  // GET on a route that takes only POST gets 405 with an Allow header, and POST on a GET route
  // gets 405 as well.
  reply = get("/api/query");
  EXPECT_EQ(reply.status, 405u);
  EXPECT_TRUE(reply.header("allow").has_value());
  EXPECT_EQ(post("/api/info", "{}").status, 405u);

  // Without a CORS policy OPTIONS is one more method: refused by routes, served by the
  // static files elsewhere.
  EXPECT_EQ(http_request(port(), {"OPTIONS", "/api/info", {}, std::nullopt}).status, 405u);
  reply = http_request(port(),
                       {"OPTIONS", "/", {{"Origin", "http://elsewhere.example"}}, std::nullopt});
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "text/html; charset=utf-8");

  // HEAD is answered like GET, with the same content type but an empty body.
  reply = http_request(port(), {"HEAD", "/api/info", {}, std::nullopt});
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "application/json");
  EXPECT_EQ(reply.body, "");

  // Near misses of the routes are static paths.
  for (const char* path : {"/api/info/", "/api/other", "/api/table/s/t"}) {
    reply = get(path);
    EXPECT_EQ(reply.status, 200u) << path;
    EXPECT_EQ(reply.header("content-type"), "text/html; charset=utf-8") << path;
  }
}

TEST_F(ApiTest, NoReplyCarriesCorsHeaders) {
  const std::vector<HttpRequest> requests = {
      {"GET", "/api/info", {{"Origin", "http://evil.example"}}, std::nullopt},
      {"GET", "/api/tables", {{"Origin", "http://evil.example"}}, std::nullopt},
      {"GET", "/", {{"Origin", "http://evil.example"}}, std::nullopt},
      {"OPTIONS",
       "/api/query",
       {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}},
       std::nullopt},
      {"POST",
       "/api/query",
       {{"Origin", "http://evil.example"}, {"Content-Type", "application/json"}},
       R"({"sql":"SELECT 1"})"},
  };
  // Each header of each reply is checked. Any name starting with access-control- fails, and the
  // failure names the request and the header.
  for (const auto& request : requests) {
    const auto reply = http_request(port(), request);
    for (const auto& [name, value] : reply.headers) {
      EXPECT_FALSE(name.starts_with("access-control-"))
          << request.method << " " << request.target << ": " << name;
    }
  }
}

}  // namespace fw::test
