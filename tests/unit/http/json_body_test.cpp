/*
 * Tests read_json_record, which reads a JSON body into the string fields of a named record, taking
 * either an object keyed by field name or an array in field order. It reports the outcome as a
 * status and a message: 0 when read, 400 when the text is not one well-formed JSON value, and 422
 * when it parses but does not fit the record. Further tests check which Content-Type values count
 * as JSON. They also check the full texts, statuses and header that json_body puts on the
 * Rejection it throws.
 */
#include "platform/http/json_body.hpp"

#include "platform/http/response.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace {

struct BodyCase {
  std::string body;
  unsigned status;       // 0: read
  std::string expected;  // the value of sql, or the start of the message
};

class QueryRequestBodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(QueryRequestBodies, Read) {
  const auto& c = GetParam();
  constexpr std::string_view FIELDS[] = {"sql"};
  // FIELDS names the record's only field, so a successful reading must hold exactly one value.
  auto reading = fw::http::read_json_record(c.body, "QueryRequest", FIELDS);
  EXPECT_EQ(reading.status, c.status) << c.body << " -> " << reading.error;
  if (c.status == 0) {
    ASSERT_EQ(reading.values.size(), 1u);
    EXPECT_EQ(reading.values[0], c.expected);
  } else {
    // Failing cases compare only the start of the error, so any text the reader adds after it does
    // not matter.
    EXPECT_TRUE(reading.error.starts_with(c.expected)) << c.body << " -> " << reading.error;
  }
}

// Blanks around the value, escapes and the one-element array form all read. A nested "sql" inside
// another field is ignored. Where a body is both cut short and holds a wrong type, the fault met
// first wins: in {"sql":1, the integer fails with 422 before the missing end is reached.
INSTANTIATE_TEST_SUITE_P(
    Table, QueryRequestBodies,
    ::testing::Values(
        BodyCase{R"({"sql":"SELECT 1"})", 0, "SELECT 1"},
        BodyCase{" \n{ \"sql\" : \"\" }\t\r\n", 0, ""},
        BodyCase{R"({"other":[1,{"sql":5}],"sql":"x","more":null})", 0,
                 "x"},  // nested "sql" is not ours
        BodyCase{R"({"sql":"caf\u00e9 \"q\" \\ é"})", 0, "café \"q\" \\ é"},
        BodyCase{R"(["SELECT 2"])", 0, "SELECT 2"},
        BodyCase{R"({"Sql":"x"})", 422, "missing field `sql`"},
        BodyCase{R"({})", 422, "missing field `sql`"},
        BodyCase{R"({"sql":"a","sql":"b"})", 422, "duplicate field `sql`"},
        BodyCase{R"({"sql":5})", 422, "invalid type: integer `5`, expected a string"},
        BodyCase{R"({"sql":null})", 422, "invalid type: null, expected a string"},
        BodyCase{R"({"sql":{"a":1}})", 422, "invalid type: map, expected a string"},
        BodyCase{R"({"sql":["x"]})", 422, "invalid type: sequence, expected a string"},
        BodyCase{R"("SELECT 1")", 422,
                 "invalid type: string \"SELECT 1\", expected struct QueryRequest"},
        BodyCase{R"(5)", 422, "invalid type: integer `5`, expected struct QueryRequest"},
        BodyCase{R"(-2.5)", 422,
                 "invalid type: floating point `-2.5`, expected struct QueryRequest"},
        BodyCase{R"(null)", 422, "invalid type: null, expected struct QueryRequest"},
        BodyCase{R"(true)", 422, "invalid type: boolean `true`, expected struct QueryRequest"},
        BodyCase{R"([])", 422, "invalid length 0, expected struct QueryRequest with 1 element"},
        BodyCase{R"([5])", 422, "invalid type: integer `5`, expected a string"},
        BodyCase{R"(["a","b"])", 400, "trailing characters"},
        BodyCase{R"(["a",)", 400, "parse error"},
        BodyCase{R"({"sql":1,)", 422, "invalid type: integer `1`"},  // the first fault decides
        BodyCase{R"({"sql":"x"} x)", 400, "parse error"},
        BodyCase{R"({"sql":"x"}{})", 400, "parse error"},
        BodyCase{R"({"sql":"x")", 400, "parse error"},
        BodyCase{R"({'sql':'x'})", 400, "parse error"}, BodyCase{"", 400, "parse error"},
        BodyCase{"{\"sql\":\"\xff\"}", 400, "parse error"}));  // not UTF-8

// The array form needs one element per field, so with two fields ["x"] is too short. The object
// form maps keys onto the order of FIELDS whatever order they arrive in, so {"b":"2","a":"1"}
// yields {"1","2"}, and a missing key is named in the error.
TEST(JsonBody, ArrayFormCountsTheRecordsFields) {
  constexpr std::string_view FIELDS[] = {"a", "b"};
  auto short_array = fw::http::read_json_record(R"(["x"])", "Pair", FIELDS);
  EXPECT_EQ(short_array.status, 422u);
  EXPECT_EQ(short_array.error, "invalid length 1, expected struct Pair with 2 elements");
  auto object = fw::http::read_json_record(R"({"b":"2","a":"1"})", "Pair", FIELDS);
  ASSERT_EQ(object.status, 0u);
  EXPECT_EQ(object.values, (std::vector<std::string>{"1", "2"}));
  auto missing = fw::http::read_json_record(R"({"b":"2"})", "Pair", FIELDS);
  EXPECT_EQ(missing.error, "missing field `a`");
}

// Matching ignores letter case, surrounding blanks and parameters after ';', and accepts any
// subtype ending in +json. A bare +json, json-seq, jsonx and text/json are refused, and an absent
// header (nullopt) is not JSON.
TEST(JsonBody, MediaTypes) {
  for (std::string_view yes :
       {"application/json", "application/json; charset=utf-8", "Application/JSON",
        "application/problem+json", " application/json ;x=y", "application/vnd.a+JSON"})
    EXPECT_TRUE(fw::http::is_json_media_type(yes)) << yes;
  for (std::string_view no :
       {"", "text/json", "application/jsonx", "application/+json", "text/plain",
        "application/x-www-form-urlencoded", "json", "application/json-seq"})
    EXPECT_FALSE(fw::http::is_json_media_type(no)) << no;
  EXPECT_FALSE(fw::http::is_json_media_type(std::nullopt));
}

// Returns the response carried by the Rejection that json_body throws; when nothing is thrown it
// returns empty(0) instead.
fw::http::Response rejection_of(const fw::http::Request& req) {
  try {
    fw::http::json_body(req, "QueryRequest", {"sql"});
  } catch (const fw::http::Rejection& r) {
    return r.response();
  }
  return fw::http::empty(0);
}

// The steps show the order of checks: media type before body, parse failures as 400, and record
// mismatches as 422 in a text/plain UTF-8 body. A body_state other than a completed read then
// decides the reply: too_large gives 413, and failed gives 400 quoting body_error.
TEST(JsonBody, FrameworkRejectionTexts) {
  auto req = http_test::request("POST", "/api/query");
  req.body = R"({"sql":"SELECT 1"})";
  // The media type is checked first, even with a valid body.
  auto r = rejection_of(req);
  EXPECT_EQ(r.status, 415u);
  EXPECT_EQ(r.body, "Expected request with `Content-Type: application/json`");

  req.headers = {{"Content-Type", "application/json"}};
  // Once Content-Type is JSON the same body reads, and the fields come back in the order asked,
  // ready for a structured binding.
  auto [sql] = fw::http::json_body(req, "QueryRequest", {"sql"});
  EXPECT_EQ(sql, "SELECT 1");

  req.body = "{";
  r = rejection_of(req);
  EXPECT_EQ(r.status, 400u);
  EXPECT_TRUE(r.body.starts_with("Failed to parse the request body as JSON: parse error"))
      << r.body;

  req.body = "{}";
  r = rejection_of(req);
  EXPECT_EQ(r.status, 422u);
  EXPECT_EQ(r.body,
            "Failed to deserialize the JSON body into the target type: missing field `sql`");
  EXPECT_EQ(std::string(*r.header("content-type")), "text/plain; charset=utf-8");

  // The body is still "{}", yet body_state decides: the buffering failure is reported instead of
  // the missing field.
  req.body_state = fw::http::BodyState::too_large;
  r = rejection_of(req);
  EXPECT_EQ(r.status, 413u);
  EXPECT_EQ(r.body, "Failed to buffer the request body: length limit exceeded");

  req.body_state = fw::http::BodyState::failed;
  req.body_error = "bad chunk";
  r = rejection_of(req);
  EXPECT_EQ(r.status, 400u);
  EXPECT_EQ(r.body, "Failed to buffer the request body: bad chunk");
}

}  // namespace
