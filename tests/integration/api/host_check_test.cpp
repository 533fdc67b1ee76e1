// Only requests whose Host names the loopback interface are served: a page of another
// site that makes its own name resolve to 127.0.0.1 must not reach the API.
#include "fixture.hpp"

namespace fw::test {

namespace {

// Builds a raw request head: the request line, then one Host header per entry of `hosts` (none
// when it is empty, several when it repeats), then Connection: close so the server ends the
// connection after its one reply.
std::string head(const char* request_line, const std::vector<std::string>& hosts) {
  std::string out = std::string(request_line) + "\r\n";
  for (const auto& h : hosts) out += "Host: " + h + "\r\n";
  return out + "Connection: close\r\n\r\n";
}

}  // namespace

TEST_F(ApiTest, OnlyLoopbackHostsAreServed) {
  const std::string port_text = std::to_string(port());
  struct Case {
    const char* request_line;
    std::vector<std::string> hosts;
    unsigned status;
  };
  // In the absolute-target case the target names port 5000, not the server's port, and is still
  // served, so the port of an absolute target is not compared.
  const Case cases[] = {
      {"GET /api/info HTTP/1.1", {"127.0.0.1"}, 200},
      {"GET /api/info HTTP/1.1", {"127.0.0.1:" + port_text}, 200},
      {"GET /api/info HTTP/1.1", {"localhost"}, 200},
      // Another port: a tunnel that forwards a local port of its own.
      {"GET /api/info HTTP/1.1", {"localhost:8080"}, 200},
      {"GET /api/info HTTP/1.1", {"LocalHost:1"}, 200},
      {"GET /api/info HTTP/1.1", {"[::1]"}, 200},
      {"GET /api/info HTTP/1.1", {"[::1]:65535"}, 200},
      {"GET /api/info HTTP/1.0", {}, 200},
      {"GET http://127.0.0.1:5000/api/info HTTP/1.1", {"127.0.0.1"}, 200},
      {"GET /api/info HTTP/1.1", {"evil.example"}, 403},
      {"GET /api/info HTTP/1.1", {"evil.example:" + port_text}, 403},
      {"GET /api/info HTTP/1.1", {"127.0.0.1.nip.io"}, 403},
      {"GET /api/info HTTP/1.1", {"localhost.evil.example"}, 403},
      {"GET /api/info HTTP/1.1", {"localhost."}, 403},
      {"GET /api/info HTTP/1.1", {"127.0.0.2"}, 403},
      {"GET /api/info HTTP/1.1", {"[::2]"}, 403},
      {"GET /api/info HTTP/1.1", {"[0:0:0:0:0:0:0:1]"}, 403},
      {"GET /api/info HTTP/1.1", {"127.0.0.1:65536"}, 403},
      {"GET /api/info HTTP/1.1", {"127.0.0.1:"}, 403},
      {"GET /api/info HTTP/1.1", {"127.0.0.1:80:80"}, 403},
      {"GET /api/info HTTP/1.1", {"user@127.0.0.1"}, 403},
      {"GET /api/info HTTP/1.1", {""}, 403},
      {"GET /api/info HTTP/1.0", {"evil.example"}, 403},
      // The host of an absolute target stands in for the header.
      {"GET http://evil.example/api/info HTTP/1.1", {"127.0.0.1"}, 403},
      // The static files are kept behind the same check.
      {"GET / HTTP/1.1", {"evil.example"}, 403},
      {"GET /api/info HTTP/1.1", {}, 400},
      {"GET /api/info HTTP/1.1", {"127.0.0.1", "127.0.0.1"}, 400},
      {"GET /api/info HTTP/1.1", {"127.0.0.1", "evil.example"}, 400},
  };
  for (const auto& c : cases) {
    // `what` labels every failure with the request line and the list of hosts, since all cases
    // share one loop.
    const std::string what =
        std::string(c.request_line) + " Host " + testing::PrintToString(c.hosts);
    const HttpReply reply = http_raw(port(), head(c.request_line, c.hosts));
    EXPECT_EQ(reply.status, c.status) << what << ": " << reply.body;
    // Served replies are the JSON of /api/info. Refused ones are plain text whose first word tells
    // 403 ("Forbidden: ") from 400 ("Bad request: ").
    if (c.status == 200) {
      EXPECT_EQ(reply.header("content-type"), "application/json") << what;
    } else {
      EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8") << what;
      EXPECT_TRUE(reply.body.starts_with(c.status == 403 ? "Forbidden: " : "Bad request: "))
          << what << reply.body;
    }
  }
}

// Posts a CREATE TABLE to both statement routes with a foreign Host. The fixture's post, which
// sends a loopback Host, then checks that the table is still missing: to_regclass gives null for
// an unknown name, so "true" proves that neither refused request ran its SQL.
TEST_F(ApiTest, RefusedRequestRunsNothing) {
  const std::string body = R"j({"sql":"create table rebound(i int)"})j";
  for (const char* route : {"/api/query", "/api/script"}) {
    const HttpReply reply = http_request(
        port(),
        {"POST", route, {{"Host", "evil.example"}, {"Content-Type", "application/json"}}, body});
    EXPECT_EQ(reply.status, 403u) << route;
  }
  const auto check =
      post("/api/query", R"j({"sql":"select to_regclass('rebound') is null as absent"})j");
  EXPECT_EQ(check.body, R"({"results":[{"columns":["absent"],"rows":[["true"]]}]})");
}

}  // namespace fw::test
