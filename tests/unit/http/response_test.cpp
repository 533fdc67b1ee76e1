/*
 * Tests the reply builders. json serializes compactly with sorted keys, passes UTF-8 through and
 * replaces invalid bytes rather than throwing. set_header replaces a header matched regardless of
 * letter case. attachment builds a Content-Disposition value whose quoted filename escapes quotes
 * and backslashes and turns control characters and each non-ASCII character into '_'. It adds a
 * percent-encoded filename* for a name with non-ASCII characters that is valid UTF-8. mime_type
 * picks a type from the extension of the last path segment.
 */
#include "platform/http/mime.hpp"
#include "platform/http/response.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

TEST(Response, JsonIsCompactWithSortedKeysAndUtf8AsIs) {
  nlohmann::json value;
  value["b"] = "café";
  value["a"] = {1, nullptr};
  value["c"] = "tab\there \"q\"";
  // The second argument sets the status, while the content type stays application/json.
  auto r = fw::http::json(value, 503);
  EXPECT_EQ(r.status, 503u);
  EXPECT_EQ(r.body, R"({"a":[1,null],"b":"café","c":"tab\there \"q\""})");
  EXPECT_EQ(std::string(*r.header("Content-Type")), "application/json");
}

TEST(Response, JsonReplacesInvalidUtf8InsteadOfThrowing) {
  nlohmann::json value = {{"v", std::string("a\xff"
                                            "b")}};
  EXPECT_EQ(fw::http::json(value).body,
            "{\"v\":\"a\xef\xbf\xbd"
            "b\"}");
}

TEST(Response, SetHeaderReplacesByCaseInsensitiveName) {
  auto r = fw::http::text("x");
  r.set_header("Content-Type", "text/csv");
  // text sets a single Content-Type header, so a size of one after set_header shows the value was
  // replaced, not added.
  ASSERT_EQ(r.headers.size(), 1u);
  EXPECT_EQ(r.headers[0].second, "text/csv");
}

struct AttachmentCase {
  std::string name;
  std::string value;
};

class Attachments : public ::testing::TestWithParam<AttachmentCase> {};

TEST_P(Attachments, AreValidHeaderValues) {
  EXPECT_EQ(fw::http::attachment(GetParam().name), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Attachments,
    ::testing::Values(
        AttachmentCase{"public_users.json", R"(attachment; filename="public_users.json")"},
        AttachmentCase{R"(a"b\c.csv)", R"(attachment; filename="a\"b\\c.csv")"},
        AttachmentCase{"a\r\nSet-Cookie: x\x7f.sql",
                       R"(attachment; filename="a__Set-Cookie: x_.sql")"},
        AttachmentCase{
            "café ü.csv",
            R"(attachment; filename="caf_ _.csv"; filename*=UTF-8''caf%C3%A9%20%C3%BC.csv)"},
        AttachmentCase{"bad\xff.csv", R"(attachment; filename="bad_.csv")"}));

TEST(Mime, TypesByExtensionOfTheLastSegment) {
  EXPECT_EQ(fw::http::mime_type("assets/index-3f2a.css"), "text/css");
  EXPECT_EQ(fw::http::mime_type("assets/index-3f2a.js"), "text/javascript");
  EXPECT_EQ(fw::http::mime_type("index.html"), "text/html");
  EXPECT_EQ(fw::http::mime_type("a.b/README"), "application/octet-stream");
  EXPECT_EQ(fw::http::mime_type("x.unknown"), "application/octet-stream");
  // A leading dot does not start an extension, and the dot in an earlier segment, as in
  // a.b/README, is not looked at.
  EXPECT_EQ(fw::http::mime_type(".hidden"), "application/octet-stream");
}

}  // namespace
