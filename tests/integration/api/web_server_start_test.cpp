// Start-up and the shared state: the console lines, a database that is down at start
// and comes up later, the app lock's queue, and a port that is taken.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "api/web_server.hpp"
#include "fixture.hpp"
#include "platform/pg/connection.hpp"
#include "platform/runtime/runtime.hpp"
#include "run_process.hpp"
#include "tcp_proxy.hpp"
#include "web_program.hpp"

namespace fw::test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* START_DB = "fw_api_start";

ConnectionConfig through(const TcpProxy& forwarder) {
  ConnectionConfig cfg = test_config(START_DB);
  cfg.host = "127.0.0.1";
  cfg.port = forwarder.port();
  return cfg;
}

// Runs `request` on its own thread; the future gives the time its reply came.
template <class F>
std::future<Clock::time_point> timed(F request) {
  return std::async(std::launch::async, [request] {
    request();
    return Clock::now();
  });
}

class WebServerStart : public testing::Test {
 protected:
  void SetUp() override {
    FW_REQUIRE_DB();
    db_ = std::make_unique<ScratchDatabase>(START_DB,
                                            "CREATE TABLE t (a int); INSERT INTO t VALUES (1);");
  }
  std::unique_ptr<ScratchDatabase> db_;
};

}  // namespace

TEST_F(WebServerStart, DatabaseDownAtStartThenUpWithoutRestart) {
  TcpProxy forwarder(test_db()->port, TcpProxy::Mode::close);
  ApiServer server(through(forwarder), true);
  const std::uint16_t port = server.port();
  EXPECT_TRUE(server.err.starts_with("Warning: connection failed: ")) << server.err;
  EXPECT_TRUE(server.err.ends_with(". Server will retry on API calls.\n")) << server.err;
  EXPECT_EQ(server.out,
            "fernwhistle web UI listening on http://127.0.0.1:" + std::to_string(port) + "\n");

  auto reply = http_get(port, "/api/info");
  EXPECT_EQ(reply.status, 200u);
  auto info = nlohmann::json::parse(reply.body);
  EXPECT_TRUE(info["error"].is_string() && !info["error"].get<std::string>().empty()) << reply.body;
  EXPECT_EQ(info["database"], "");
  EXPECT_EQ(info["server"], "");
  EXPECT_EQ(info["tableCount"], 0);
  EXPECT_EQ(info["viewCount"], 0);

  reply = http_get(port, "/api/tables");
  EXPECT_EQ(reply.status, 200u);
  const auto tables = nlohmann::json::parse(reply.body);
  EXPECT_EQ(tables.size(), 1u) << reply.body;
  EXPECT_TRUE(tables["error"].is_string());

  const std::vector<HttpRequest> refused = {
      {"GET", "/api/table/public/t/data", {}, std::nullopt},
      {"GET", "/api/table/public/t/schema", {}, std::nullopt},
      {"GET", "/api/table/public/t/export/csv", {}, std::nullopt},
      {"POST", "/api/query", {{"Content-Type", "application/json"}}, R"({"sql":"SELECT 1"})"},
      {"POST", "/api/script", {{"Content-Type", "application/json"}}, R"({"sql":"SELECT 1"})"},
  };
  for (const auto& request : refused) {
    reply = http_request(port, request);
    EXPECT_EQ(reply.status, 503u) << request.target;
    EXPECT_TRUE(nlohmann::json::parse(reply.body)["error"].is_string()) << request.target;
  }
  // The framework's rejections come first, and the client is still served.
  EXPECT_EQ(http_post_json(port, "/api/query", "{").status, 400u);
  EXPECT_EQ(http_get(port, "/api/table/public/t/data?limit=x").status, 400u);
  EXPECT_EQ(http_get(port, "/").status, 200u);

  forwarder.set_mode(TcpProxy::Mode::forward);
  reply = http_get(port, "/api/tables");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(
      reply.body,
      R"({"tables":[{"columns":["a"],"name":"t","row_count":1,"schema":"public","sql":""}],"views":[]})");
  info = nlohmann::json::parse(http_get(port, "/api/info").body);
  EXPECT_TRUE(info["error"].is_null());
  EXPECT_EQ(info["server"], "127.0.0.1:" + std::to_string(forwarder.port()));
  EXPECT_EQ(http_get(port, "/api/table/public/t/data").body,
            R"({"columns":["a"],"limit":500,"offset":0,"rows":[["1"]],"total":1})");
}

TEST_F(WebServerStart, ConnectAttemptsRunOneAfterAnotherWhileStaticFilesAreServed) {
  // Every attempt hangs at the forwarder until it is let go.
  TcpProxy forwarder(test_db()->port, TcpProxy::Mode::hold);
  RoutesServer server(through(forwarder), false);
  const std::uint16_t port = server.port();

  const auto info = [port] {
    EXPECT_FALSE(nlohmann::json::parse(http_get(port, "/api/info").body)["error"].is_null());
  };
  // Expectations only until the forwarder lets go: a stopped test would wait for the
  // replies it holds up.
  auto first = timed(info);
  EXPECT_TRUE(forwarder.wait_accepted(1));
  auto second = timed(info);
  EXPECT_TRUE(server.wait_for_app_waiters(1, [&] { return forwarder.accepted() > 1; }));
  EXPECT_EQ(forwarder.accepted(), 1u) << "the second attempt did not wait for the first";
  // Served while the attempt hangs.
  EXPECT_EQ(http_get(port, "/").status, 200u);
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  forwarder.set_mode(TcpProxy::Mode::close);
  first.get();
  second.get();

  // Each attempt reached the database only after the one before it had ended.
  const auto served = forwarder.served();
  ASSERT_GE(served.size(), 2u);
  for (std::size_t i = 1; i < served.size(); ++i) {
    EXPECT_GE(served[i].accepted, served[i - 1].closed) << "attempt " << i;
  }
}

TEST_F(WebServerStart, TakenPortEndsWithStatusOneAndNoListeningLine) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const std::uint16_t port = taken.local_endpoint().port();

  {
    fw::runtime::Runtime rt(1, 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool failed = false;
    try {
      fw::runtime::block_on(
          rt, api::run_web_server(test_config(START_DB), port, api::blocking_threads(rt)));
    } catch (const AppError& e) {
      failed = true;
      EXPECT_EQ(e.display_text(), "Address already in use");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failed);
    EXPECT_EQ(out, "Connected to " + test_db()->host + ":" + std::to_string(test_db()->port) + "/" +
                       START_DB + "\n");
  }

  if (!std::filesystem::exists(binary_path()))
    FW_SKIP_OR_FAIL_IN_CI() << "the program is not built";
  const auto* db = test_db();
  const auto run =
      run_process({binary_path(), "-s", db->host, "-p", std::to_string(db->port), "-d", START_DB,
                   "-u", db->user, "-P", db->password, "--ui", "--listen", std::to_string(port)});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out.find("listening"), std::string::npos) << run.out;
  EXPECT_TRUE(run.err.starts_with("Error: ")) << run.err;
}

TEST_F(WebServerStart, PortZeroAnnouncesThePortItGot) {
  if (!std::filesystem::exists(binary_path()))
    FW_SKIP_OR_FAIL_IN_CI() << "the program is not built";
  // The port comes from the listening line, and is served there.
  const WebProgram program(WebProgramOptions{.database = START_DB, .any_port = true});
  EXPECT_NE(program.port(), 0);
  EXPECT_EQ(http_get(program.port(), "/api/info").status, 200u) << program.out();
}

TEST_F(ApiTest, LongQueriesRunInArrivalOrderWhileStaticFilesAreServed) {
  RoutesServer server(test_config(API_DB), true);
  const std::uint16_t port = server.port();
  // The first statement waits for a lock this test holds, so it runs until let go.
  const auto* db = test_db();
  auto holder = fw::pg::Connection::open({{"host", db->host},
                                      {"port", std::to_string(db->port)},
                                      {"dbname", API_DB},
                                      {"user", db->user},
                                      {"password", db->password}});
  holder.query("SELECT pg_advisory_lock(2107)");
  // Expectations only until the lock is let go: a stopped test would wait for the
  // replies it holds up.
  auto first = timed([port] {
    const std::string sql = R"j({"sql":"SELECT 'first' AS w FROM pg_advisory_xact_lock(2107)"})j";
    const std::string expected = R"({"results":[{"columns":["w"],"rows":[["first"]]}]})";
    EXPECT_EQ(http_post_json(port, "/api/query", sql).body, expected);
  });
  const auto first_waits = [&] {
    return holder
               .query_one(
                   "SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                   "AND wait_event_type = 'Lock' AND query LIKE '%pg_advisory_xact_lock(2107)%'")
               .text(0, 0) == "1";
  };
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!first_waits() && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
  EXPECT_TRUE(first_waits());

  auto second = timed([port] {
    const std::string sql = R"({"sql":"SELECT 'second' AS w"})";
    EXPECT_EQ(http_post_json(port, "/api/query", sql).status, 200u);
  });
  const auto answered = [](auto& reply) {
    return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };
  EXPECT_TRUE(server.wait_for_app_waiters(1, [&] { return answered(second); }));
  auto info = timed([port] { EXPECT_EQ(http_get(port, "/api/info").status, 200u); });
  EXPECT_TRUE(server.wait_for_app_waiters(2, [&] { return answered(second) || answered(info); }));
  EXPECT_EQ(http_get(port, "/assets/").status, 200u);
  EXPECT_FALSE(answered(first));
  EXPECT_FALSE(answered(second)) << "the second statement ran beside the first";
  EXPECT_FALSE(answered(info));

  // Each waited for the lock: none is answered before it goes. (Once it goes, the others
  // may be answered before the first's reply has reached its client.)
  const auto unlocked = Clock::now();
  holder.query("SELECT pg_advisory_unlock(2107)");
  EXPECT_GT(first.get(), unlocked);
  EXPECT_GT(second.get(), unlocked);
  EXPECT_GT(info.get(), unlocked);
}

}  // namespace fw::test
