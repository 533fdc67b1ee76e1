// A client that leaves while its statement runs frees the database: the statement is
// cancelled, its connection closed and the app lock released. A client that is still
// there is never taken for gone: not when it half-closes after its request, not when it
// sends its next request early. Run against the real program.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <chrono>
#include <future>

#include "http_client.hpp"
#include "test_db.hpp"
#include "web_program.hpp"

namespace fw::test {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr const char* DB = "fw_api_client_leaves";

// Both views are quick while `switch_` is empty (the catalog load counts their rows);
// then `sleepy` sleeps for ten minutes and `slow_rows` sends a row every 2 ms or so.
constexpr const char* SETUP = R"sql(
  CREATE TABLE switch_ (on_ bool);
  CREATE VIEW sleepy AS
    SELECT 1 AS one WHERE NOT EXISTS (SELECT 1 FROM switch_) OR pg_sleep(600) IS NOT NULL;
  CREATE VIEW slow_rows AS
    SELECT g FROM generate_series(1, 1000) g
    WHERE NOT EXISTS (SELECT 1 FROM switch_) OR pg_sleep(0.002) IS NOT NULL;
)sql";

// Backends of the test database (the program's), all of them or only those running a
// statement.
int backends(bool active_only) { return backends_of(DB, active_only); }

class ClientLeaves : public ::testing::Test {
 protected:
  void SetUp() override {
    FW_REQUIRE_DB();
    db_.emplace(DB, SETUP);
    program_.emplace(WebProgramOptions{.database = DB});
    admin_sql("INSERT INTO switch_ VALUES (true)", DB);
  }
  void TearDown() override {
    program_.reset();
    db_.reset();
  }
  std::uint16_t port() const { return program_->port(); }

  std::optional<ScratchDatabase> db_;
  std::optional<WebProgram> program_;
};

std::string post(const std::string& target, const std::string& body) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string get(const std::string& target, const std::string& version = "1.1") {
  return "GET " + target + " HTTP/" + version + "\r\nHost: 127.0.0.1\r\n\r\n";
}

// The next final reply, past any interim (1xx) ones. HTTP/1.0 has none: there the first
// reply is the one taken.
bhttp::response<bhttp::string_body> read_final(tcp::socket& socket,
                                               boost::beast::flat_buffer& buffer,
                                               const std::string& version = "1.1") {
  for (;;) {
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(boost::none);
    bhttp::read(socket, buffer, parser);
    if (parser.get().result_int() >= 200 || version == "1.0") return parser.release();
  }
}

TEST_F(ClientLeaves, ItsStatementIsCancelledAndTheLockFreed) {
  struct Case {
    const char* route;
    std::string request;
  };
  const Case cases[] = {
      {"query", post("/api/query", R"j({"sql":"select pg_sleep(600)"})j")},
      {"script", post("/api/script", R"j({"sql":"select 1; select pg_sleep(600); select 2"})j")},
      {"data", get("/api/table/public/sleepy/data")},
      {"export", get("/api/table/public/sleepy/export/csv")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    asio::io_context io;
    tcp::socket client(io);
    client.connect({asio::ip::make_address("127.0.0.1"), port()});
    asio::write(client, asio::buffer(c.request));
    ASSERT_TRUE(eventually([] { return backends(true) == 1; }, 20s)) << "it never started";

    // As a browser closing the tab: a plain close, nothing unread on either side.
    client.close();
    EXPECT_TRUE(eventually([] { return backends(false) == 0; }, 10s))
        << "the statement outlived its client";

    auto next = std::async(std::launch::async, [this] {
      return http_post_json(port(), "/api/query", R"({"sql":"select 1 as one"})");
    });
    const bool answered = next.wait_for(20s) == std::future_status::ready;
    // A statement left running would hold the waiting request (and the future's end) for
    // its ten minutes: ending the program ends both, so the test fails now.
    if (!answered) program_.reset();
    ASSERT_TRUE(answered) << "the app lock stayed taken";
    EXPECT_EQ(next.get().body, R"({"results":[{"columns":["one"],"rows":[["1"]]}]})");
  }
}

TEST_F(ClientLeaves, AClientThatHalfClosesStillGetsTheWholeExport) {
  // HTTP/1.0 has no interim replies, so it is never asked whether it is still there.
  for (const std::string version : {"1.1", "1.0"}) {
    SCOPED_TRACE(version);
    asio::io_context io;
    tcp::socket client(io);
    client.connect({asio::ip::make_address("127.0.0.1"), port()});
    asio::write(client, asio::buffer(get("/api/table/public/slow_rows/export/csv", version)));
    client.shutdown(tcp::socket::shutdown_send);
    boost::beast::flat_buffer buffer;
    const auto reply = read_final(client, buffer, version);
    EXPECT_EQ(reply.result_int(), 200) << reply.body();
    EXPECT_EQ(std::count(reply.body().begin(), reply.body().end(), '\n'), 1001);
    EXPECT_TRUE(reply.body().ends_with("\n1000\n"));
  }
}

TEST_F(ClientLeaves, ARequestSentEarlyIsNoLeaving) {
  asio::io_context io;
  tcp::socket client(io);
  client.connect({asio::ip::make_address("127.0.0.1"), port()});
  // The second request is sent while the export runs, so it waits in the socket.
  asio::write(client, asio::buffer(get("/api/table/public/slow_rows/export/csv")));
  ASSERT_TRUE(eventually([] { return backends(true) == 1; }, 20s)) << "the export never started";
  asio::write(client, asio::buffer(get("/api/info")));
  boost::beast::flat_buffer buffer;
  const auto exported = read_final(client, buffer);
  EXPECT_EQ(exported.result_int(), 200) << exported.body();
  EXPECT_EQ(std::count(exported.body().begin(), exported.body().end(), '\n'), 1001);
  EXPECT_EQ(read_final(client, buffer).result_int(), 200);
}

}  // namespace
}  // namespace fw::test
