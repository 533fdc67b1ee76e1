/*
 * Tests read_query_u64, which reads the named keys of a query string as optional unsigned 64-bit
 * integers, and query_u64, which turns its error into a 400 Rejection. Keys and values are
 * percent-decoded before use, and unknown keys are skipped. Only the first fault in reading order
 * is reported, as one of the messages in EMPTY, DIGIT and LARGE or as a duplicate-field text.
 */
#include "platform/http/query.hpp"

#include "platform/http/response.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace {

using U64 = std::optional<std::uint64_t>;

struct QueryCase {
  std::string query;
  U64 offset;
  U64 limit;
  // An empty error means the reading must succeed, and offset and limit are then the expected
  // values, none meaning absent.
  std::string error = "";
};

class QueryCases : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryCases, Reads) {
  const auto& c = GetParam();
  constexpr std::string_view NAMES[] = {"offset", "limit"};
  auto reading = fw::http::read_query_u64(c.query, NAMES);
  EXPECT_EQ(reading.error, c.error) << c.query;
  if (c.error.empty()) {
    ASSERT_EQ(reading.values.size(), 2u);
    EXPECT_EQ(reading.values[0], c.offset) << c.query;
    EXPECT_EQ(reading.values[1], c.limit) << c.query;
  }
}

constexpr auto none = std::nullopt;
const std::string EMPTY = "cannot parse integer from empty string";
const std::string DIGIT = "invalid digit found in string";
const std::string LARGE = "number too large to fit in target type";

// '+' decodes to a blank, so limit=+5 fails while %2B5 reads 5: one decoded leading plus is
// accepted, but two are not. 18446744073709551615 (2^64-1) is the largest value read, and one more
// is too large. Leading zeros do not count toward that size.
INSTANTIATE_TEST_SUITE_P(
    Table, QueryCases,
    ::testing::Values(
        QueryCase{"", none, none}, QueryCase{"offset=1000&limit=500", 1000, 500},
        QueryCase{"limit=0", none, 0}, QueryCase{"foo=1&limit=7", none, 7},
        QueryCase{"foo=1&foo=2&foo=x", none, none},  // unknown keys are ignored, repeated or not
        QueryCase{"Limit=5&LIMIT=x", none, none},    // letter case matters
        QueryCase{"limit=%2B5", none, 5},
        QueryCase{"limit=+5", none, none, DIGIT},  // '+' decodes to a blank
        QueryCase{"limit=-1", none, none, DIGIT}, QueryCase{"limit=abc", none, none, DIGIT},
        QueryCase{"limit=5x", none, none, DIGIT}, QueryCase{"limit=%2B", none, none, DIGIT},
        QueryCase{"limit=%2B%2B5", none, none, DIGIT}, QueryCase{"limit=5%20", none, none, DIGIT},
        QueryCase{"limit=1.5", none, none, DIGIT}, QueryCase{"limit=", none, none, EMPTY},
        QueryCase{"limit", none, none, EMPTY},  // a pair without '='
        QueryCase{"limit=18446744073709551615", none, 18446744073709551615ull},
        QueryCase{"limit=18446744073709551616", none, none, LARGE},
        QueryCase{"limit=000000000000000000000000000007", none, 7},
        QueryCase{"limit=99999999999999999999x", none, none,
                  LARGE},  // first fault in reading order
        QueryCase{"limit=1x99999999999999999999", none, none, DIGIT},
        QueryCase{"l%69mit=3", none, 3},  // keys are decoded too
        QueryCase{"offset=1&offset=2", none, none, "duplicate field `offset`"},
        QueryCase{"offset=x&offset=1", none, none,
                  DIGIT},  // the value fails before the repeat is seen
        QueryCase{"offset=1&offset=x", none, none, "duplicate field `offset`"},
        QueryCase{"limit=1&&offset=2&", 2, 1},  // empty pieces are skipped
        QueryCase{"=5&limit=4", none, 4}));

// The duplicate message is prefixed with the query-string text, sent as plain UTF-8 text with
// status 400.
TEST(QueryExtractor, RejectsWithTheFrameworkText) {
  auto req = http_test::request("GET", "/x?offset=1&offset=2");
  try {
    fw::http::query_u64(req, {"offset", "limit"});
    FAIL() << "no rejection";
  } catch (const fw::http::Rejection& r) {
    EXPECT_EQ(r.response().status, 400u);
    EXPECT_EQ(r.response().body, "Failed to deserialize query string: duplicate field `offset`");
    EXPECT_EQ(std::string(*r.response().header("content-type")), "text/plain; charset=utf-8");
  }
}

TEST(QueryExtractor, GivesTheFieldsInTheCallersOrder) {
  auto req = http_test::request("GET", "/x?limit=3&offset=9");
  // Values come back in the order of the names passed to query_u64, so swapping the names swaps
  // the bindings.
  auto [limit, offset] = fw::http::query_u64(req, {"limit", "offset"});
  EXPECT_EQ(limit, 3u);
  EXPECT_EQ(offset, 9u);
}

}  // namespace
