// The data route: query strings, the page-or-all rule and the texts of the cells.
#include <algorithm>
#include <string>
#include <vector>

#include "app/client.hpp"
#include "fixture.hpp"
#include "view_pages.hpp"

namespace fw::test {

// Each case sends its query to the rows501 data route. A 400 must carry the parse error after a
// fixed prefix, and a 200 must echo the limit that was read. An empty query gives the default
// limit 500. A bare "+5" fails, but its percent-encoded form "%2B5" decodes to "+5" and reads as
// 5. The largest 64-bit value is accepted and one more is too large. A repeated known key fails,
// while unknown keys, even repeated, are ignored. "Limit" with a capital is not the key, so the
// default stands.
TEST_F(ApiTest, QueryStringReading) {
  struct Case {
    const char* query;
    unsigned status;
    const char* text;  // the 400 message, or the limit read
  };
  const Case cases[] = {
      {"", 200, "500"},
      {"?limit=-1", 400, "invalid digit found in string"},
      {"?limit=abc", 400, "invalid digit found in string"},
      {"?limit=", 400, "cannot parse integer from empty string"},
      {"?limit=+5", 400, "invalid digit found in string"},
      {"?limit=%2B5", 200, "5"},
      {"?limit=18446744073709551615", 200, "18446744073709551615"},
      {"?limit=18446744073709551616", 400, "number too large to fit in target type"},
      {"?offset=1&offset=2", 400, "duplicate field `offset`"},
      {"?limit=1&limit=1", 400, "duplicate field `limit`"},
      {"?foo=1&limit=7&foo=2", 200, "7"},
      {"?Limit=3", 200, "500"},
      {"?offset", 400, "cannot parse integer from empty string"},
  };
  for (const auto& c : cases) {
    const auto reply = get(std::string("/api/table/public/rows501/data") + c.query);
    EXPECT_EQ(reply.status, c.status) << c.query;
    if (c.status == 400) {
      EXPECT_EQ(reply.body, std::string("Failed to deserialize query string: ") + c.text)
          << c.query;
      // The 400 replies are plain text, while the 404 and 500 failures below are JSON.
      EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
    } else {
      // dump() writes the parsed number back as its digits, so even 18446744073709551615 is
      // compared as text without any conversion.
      EXPECT_EQ(nlohmann::json::parse(reply.body)["limit"].dump(), c.text) << c.query;
    }
  }
}

// The cases follow one rule: every row is sent when the cached total is at most the limit, and one
// page is sent otherwise. With limit 500, rows501 gets 500 rows, and with limit 501 it gets all
// 501. When every row is sent, the offset is echoed but not applied. A cached total of 0 never
// exceeds a limit, so growing returns its 3 rows even at limit 0 while still reporting total 0.
TEST_F(ApiTest, PageOrAllFollowsTheCachedCount) {
  struct Case {
    const char* target;
    std::size_t rows;
    std::uint64_t first;  // n of the first row, 0 when none
    std::uint64_t total, offset, limit;
  };
  const Case cases[] = {
      {"/api/table/public/rows500/data", 500, 1, 500, 0, 500},
      {"/api/table/public/rows501/data", 500, 1, 501, 0, 500},
      {"/api/table/public/rows501/data?offset=1", 500, 2, 501, 1, 500},
      {"/api/table/public/rows501/data?offset=600&limit=500", 0, 0, 501, 600, 500},
      // All rows: the offset is reported but not applied.
      {"/api/table/public/rows500/data?offset=1000&limit=500", 500, 1, 500, 1000, 500},
      {"/api/table/public/rows501/data?limit=0", 0, 0, 501, 0, 0},
      {"/api/table/public/rows501/data?limit=501", 501, 1, 501, 0, 501},
      // Cached count 0 (filled after the load): read whole, even at limit 0.
      {"/api/table/public/growing/data?limit=0", 3, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto reply = get(c.target);
    ASSERT_EQ(reply.status, 200u) << c.target << reply.body;
    const auto json = nlohmann::json::parse(reply.body);
    EXPECT_EQ(json["rows"].size(), c.rows) << c.target;
    EXPECT_EQ(json["total"], c.total) << c.target;
    EXPECT_EQ(json["offset"], c.offset) << c.target;
    EXPECT_EQ(json["limit"], c.limit) << c.target;
    // An empty result also has an empty column list, so the column check depends on the row count.
    if (c.rows > 0) {
      // Cells arrive as text, so the first n is compared as a string: offset 1 on rows501 starts
      // at "2".
      EXPECT_EQ(json["rows"][0][0], std::to_string(c.first)) << c.target;
      EXPECT_EQ(json["columns"], nlohmann::json::array({"n"})) << c.target;
    } else {
      EXPECT_EQ(json["columns"], nlohmann::json::array()) << c.target;
    }
  }
}

// The whole first body is compared byte for byte, which fixes both its key order and the cell
// texts.
TEST_F(ApiTest, DataRepliesCellsAsDisplayTexts) {
  auto reply = get("/api/table/public/users/data");
  EXPECT_EQ(
      reply.body,
      R"({"columns":["id","name"],"limit":500,"offset":0,"rows":[["1","ada"],["2","bob"]],"total":2})");

  const auto cells = get_json("/api/table/public/cells/data?limit=2");
  // A NULL cell reads as the text "null", a blob as "[Blob]", and a number as its digits.
  EXPECT_EQ(cells["rows"][0], nlohmann::json::array({"1", "plain", "null", "1.5"}));
  EXPECT_EQ(cells["rows"][1], nlohmann::json::array({"2", "has,comma", "[Blob]", "null"}));

  // Schema and table names are percent-decoded from the path. An encoded slash, question mark,
  // hash, percent sign, space and two-byte character are therefore part of the name and do not
  // split the route.
  reply = get("/api/table/odd%20schema/a%2Fb%3Fc%23d%25e%20f%20%C3%A9/data");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_NE(reply.body.find(R"("rows":[["7"]])"), std::string::npos);
  EXPECT_EQ(get("/api/table/public/user_names/data").status, 200u);
}

TEST_F(ApiTest, DataFailures) {
  // Names match exactly: "Public" with a capital finds no table.
  auto reply = get("/api/table/Public/users/data");
  EXPECT_EQ(reply.status, 404u);
  EXPECT_EQ(reply.body, R"({"error":"Table not found"})");
  // In the catalog but gone from the database.
  reply = get("/api/table/public/dropped/data");
  // This table is still listed in the catalog but was dropped from the database, so the failure
  // comes from the query as a 500 whose error starts with "db error".
  EXPECT_EQ(reply.status, 500u);
  EXPECT_TRUE(reply.body.starts_with(R"({"error":"db error)")) << reply.body;
}

// Pages of a view whose first page and later ones are planned apart when read alone: the
// web client's pages hold every row once.
TEST(DataRoute, PagesOfAViewGiveEveryRowOnce) {
  FW_REQUIRE_DB();
  const ScratchDatabase db("fw_api_view_pages", VIEW_PAGES_FIXTURE);
  fw::pg::Connection reads = open_connection(test_config(db.name()), SessionUse::Reads);
  // This checks the premise: read alone, the first page and the last page get different plans. If
  // they did not, the paging below would prove nothing.
  ASSERT_NE(plain_page_plan(reads, 0), plain_page_plan(reads, VIEW_GROUPS - VIEW_PAGE));
  const ApiServer server(test_config(db.name()));
  std::vector<std::string> seen;
  // The offset steps by VIEW_PAGE until it reaches VIEW_GROUPS, so each group should fall in
  // exactly one page.
  for (std::uint64_t offset = 0; offset < VIEW_GROUPS; offset += VIEW_PAGE) {
    const auto reply =
        http_get(server.port(), "/api/table/public/grouped/data?offset=" + std::to_string(offset) +
                                    "&limit=" + std::to_string(VIEW_PAGE));
    ASSERT_EQ(reply.status, 200u) << reply.body;
    const auto page = nlohmann::json::parse(reply.body);
    for (const auto& row : page["rows"]) seen.push_back(row[0]);
  }
  std::vector<std::string> expected;
  for (std::uint64_t g = 0; g < VIEW_GROUPS; ++g) expected.push_back(std::to_string(g));
  // Both lists are sorted and compared whole, so a missing group and a repeated group both fail.
  // On failure, the message counts the distinct groups that were seen.
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(seen == expected) << std::unique(seen.begin(), seen.end()) - seen.begin()
                                << " different groups of " << VIEW_GROUPS;
}

}  // namespace fw::test
