/*
 * Tests Router through its handle coroutine, run to completion by run_sync. Each sample route
 * answers with its own name and decoded parameters, so a reply's body shows which route matched
 * and what it saw. The table covers exact matching of the raw path, 405 with an Allow list, HEAD
 * served by GET routes, percent-decoding of parameters alone, 400 for parameters that decode to
 * invalid UTF-8, and literal segments beating parameters. Further tests cover a missing fallback,
 * a handler's Rejection, duplicate registration and Request::param.
 */
#include "platform/http/router.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace {

using http_test::request;
using http_test::run_sync;

// Every handler answers with its own name and the parameters it saw.
fw::http::Handler named(std::string name) {
  // name is captured by value, so each handler keeps its own copy after named returns. Parameters
  // are appended in the order r.params yields them.
  return [name](fw::http::Request& r) -> boost::asio::awaitable<fw::http::Response> {
    std::string body = name;
    for (const auto& [key, value] : r.params) body += " " + key + "=" + value;
    co_return fw::http::text(body);
  };
}

fw::http::Router sample_router() {
  fw::http::Router router;
  // /files/:name and /files/special overlap, and the literal wins though the parameter route was
  // registered first. The PUT route on the same path adds PUT to that path's Allow list.
  router.get("/api/info", named("info"))
      .get("/api/table/:schema/:name/data", named("data"))
      .get("/api/table/:schema/:name/export/:format", named("export"))
      .post("/api/query", named("query"))
      .get("/files/:name", named("file"))
      .get("/files/special", named("special"))
      .route("PUT", "/files/special", named("put special"))
      .fallback(named("fallback"));
  return router;
}

struct RouteCase {
  std::string method;
  std::string target;
  unsigned status;
  std::string body;
  std::string allow = "";
};

class RouterCases : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouterCases, Routes) {
  const auto& c = GetParam();
  auto router = sample_router();
  auto req = request(c.method, c.target);
  auto response = run_sync(router.handle(req));
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.body, c.body);
  // A missing allow header compares as empty, matching the empty default of RouteCase::allow.
  EXPECT_EQ(std::string(response.header("allow").value_or("")), c.allow);
}

// 405 comes only when the path matches a route registered for other methods, and its Allow lists
// HEAD beside every GET. A path no route matches goes to the fallback, even when it differs from a
// route only by a trailing slash, letter case or an encoded letter. In parameters '+' stays '+',
// and a '%' not followed by two hex digits is kept as it stands.
INSTANTIATE_TEST_SUITE_P(
    Table, RouterCases,
    ::testing::Values(
        RouteCase{"GET", "/api/info", 200, "info"}, RouteCase{"GET", "/api/info?x=1", 200, "info"},
        RouteCase{"HEAD", "/api/info", 200, "info"},  // the server drops the body
        RouteCase{"POST", "/api/info", 405, "", "GET,HEAD"},
        RouteCase{"GET", "/api/query", 405, "", "POST"},
        RouteCase{"OPTIONS", "/api/query", 405, "", "POST"},
        RouteCase{"DELETE", "/files/special", 405, "", "GET,HEAD,PUT"},
        // Near misses go to the fallback, whatever the method.
        RouteCase{"GET", "/api/info/", 200, "fallback"},
        RouteCase{"GET", "/api/other", 200, "fallback"},
        RouteCase{"POST", "/api/other", 200, "fallback"},
        RouteCase{"OPTIONS", "/", 200, "fallback"},
        RouteCase{"GET", "/api/table/s/t", 200, "fallback"},
        RouteCase{"GET", "/api/table//t/data", 200, "fallback"},
        RouteCase{"GET", "/API/info", 200, "fallback"},
        RouteCase{"GET", "/api/%69nfo", 200, "fallback"},  // literals match the raw path
        // Parameters are percent-decoded, and only them.
        RouteCase{"GET", "/api/table/public/users/data", 200, "data schema=public name=users"},
        RouteCase{"GET", "/api/table/my%20schema/a%2Fb%3Fc%23d%25e/data", 200,
                  "data schema=my schema name=a/b?c#d%e"},
        RouteCase{"GET", "/api/table/s/caf%C3%A9+x/data", 200, "data schema=s name=café+x"},
        RouteCase{"GET", "/api/table/s/100%/data", 200, "data schema=s name=100%"},
        RouteCase{"GET", "/api/table/s/%zz/data", 200, "data schema=s name=%zz"},
        RouteCase{"GET", "/api/table/s/t/export/csv", 200, "export schema=s name=t format=csv"},
        RouteCase{"GET", "/api/table/%FF/t/data", 400, "Invalid URL: Invalid UTF-8 in `schema`"},
        RouteCase{"GET", "/api/table/s/%C3%28/data", 400, "Invalid URL: Invalid UTF-8 in `name`"},
        RouteCase{"GET", "/api/table/s/%ED%A0%80/data", 400,
                  "Invalid URL: Invalid UTF-8 in `name`"},  // surrogate
        RouteCase{"GET", "/api/table/s/%C0%AF/data", 400,
                  "Invalid URL: Invalid UTF-8 in `name`"},  // overlong
        // A literal segment beats a parameter.
        RouteCase{"GET", "/files/special", 200, "special"},
        RouteCase{"GET", "/files/other", 200, "file name=other"},
        RouteCase{"PUT", "/files/special", 200, "put special"},
        // Absolute-form targets route by their path.
        RouteCase{"GET", "http://host:8080/api/info?z", 200, "info"}));

// With no fallback set, a path that no route matches gets 404 instead of reaching any handler.
TEST(Router, WithoutFallbackAnUnknownPathIs404) {
  fw::http::Router router;
  router.get("/a", named("a"));
  auto req = request("GET", "/b");
  EXPECT_EQ(run_sync(router.handle(req)).status, 404u);
}

// A Rejection thrown inside the handler is caught by handle and its response is sent as it stands,
// with the content type that text gave it.
TEST(Router, ARejectionFromAHandlerBecomesTheReply) {
  fw::http::Router router;
  router.get("/a", [](fw::http::Request&) -> boost::asio::awaitable<fw::http::Response> {
    throw fw::http::Rejection(fw::http::text("nope", 418));
    co_return fw::http::text("unreached");
  });
  auto req = request("GET", "/a");
  auto response = run_sync(router.handle(req));
  EXPECT_EQ(response.status, 418u);
  EXPECT_EQ(response.body, "nope");
  EXPECT_EQ(std::string(*response.header("Content-Type")), "text/plain; charset=utf-8");
}

TEST(Router, RefusesTheSameRouteTwice) {
  fw::http::Router router;
  router.get("/a", named("a"));
  EXPECT_THROW(router.get("/a", named("b")), std::invalid_argument);
  // Registering the path without its leading slash throws the same exception as the exact repeat.
  EXPECT_THROW(router.get("a", named("b")), std::invalid_argument);
}

TEST(Request, ParamOfAnUndeclaredNameThrows) {
  auto req = request("GET", "/x");
  req.params = {{"schema", "s"}};
  EXPECT_EQ(req.param("schema"), "s");
  // param reads only names present in params; any other name throws out_of_range rather than
  // giving an empty string.
  EXPECT_THROW(req.param("name"), std::out_of_range);
}

}  // namespace
