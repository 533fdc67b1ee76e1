// Requests queued behind a long statement whose clients leave never run: not those that
// the server sees leave while they wait (they leave the queue), nor those whose client is
// gone by the time their turn comes. Each route's statement records itself in a sequence,
// which no rollback undoes, so what ran is counted on the server. Requests whose clients
// stay are served among them, and a fresh request after them is answered at once.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "api_server.hpp"
#include "http_client.hpp"
#include "platform/pg/connection.hpp"
#include "test_db.hpp"
#include "web_program.hpp"

namespace fw::test {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr const char* DB = "fw_api_waiting_clients";
constexpr int BLOCKER_LOCK = 3101;

// `recorded` is read by the data and export routes; every read of it takes a number.
constexpr const char* SETUP = R"sql(
  CREATE SEQUENCE ran;
  CREATE VIEW recorded AS SELECT nextval('ran') AS n;
)sql";

std::string post(const std::string& target, const std::string& sql) {
  const std::string body = R"({"sql":")" + sql + R"("})";
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// One request of each route that reaches the database, each taking one number.
const std::vector<std::string>& route_requests() {
  static const std::vector<std::string> requests = {
      post("/api/query", "select nextval('ran')"),
      post("/api/script", "select nextval('ran')"),
      get("/api/table/public/recorded/data"),
      get("/api/table/public/recorded/export/csv"),
  };
  return requests;
}

class WaitingClientsLeave : public testing::Test {
 protected:
  void SetUp() override {
    FW_REQUIRE_DB();
    db_.emplace(DB, SETUP);
    server_.emplace(test_config(DB), true);
    const auto* db = test_db();
    holder_.emplace(fw::pg::Connection::open({{"host", db->host},
                                          {"port", std::to_string(db->port)},
                                          {"dbname", DB},
                                          {"user", db->user},
                                          {"password", db->password}}));
    // From now on last_value is the last number taken.
    holder_->query("SELECT nextval('ran')");
  }
  void TearDown() override {
    server_.reset();
    holder_.reset();
    db_.reset();
  }

  // Numbers taken so far (the catalog load took some too).
  long taken() {
    return std::stol(std::string(holder_->query_one("SELECT last_value FROM ran").text(0, 0)));
  }
  std::size_t waiters() const { return server_->state().app->waiters(); }
  std::uint16_t port() const { return server_->port(); }

  // A statement that holds the app lock until the advisory lock of this test is let go.
  std::future<HttpReply> block() {
    holder_->query("SELECT pg_advisory_lock(" + std::to_string(BLOCKER_LOCK) + ")");
    auto blocker = std::async(std::launch::async, [port = port()] {
      const std::string lock = std::to_string(BLOCKER_LOCK);
      return http_post_json(port, "/api/query",
                            "{\"sql\":\"select pg_advisory_xact_lock(" + lock + ")\"}");
    });
    const auto blocked = [this] {
      return holder_
                 ->query_one(
                     "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                     "AND query LIKE '%pg_advisory_xact_lock%' AND pid <> pg_backend_pid()")
                 .text(0, 0) == "1";
    };
    EXPECT_TRUE(eventually(blocked, 20s)) << "the blocking statement never started";
    return blocker;
  }
  void unblock() {
    holder_->query("SELECT pg_advisory_unlock(" + std::to_string(BLOCKER_LOCK) + ")");
  }

  std::optional<ScratchDatabase> db_;
  std::optional<RoutesServer> server_;
  std::optional<fw::pg::Connection> holder_;
};

TEST_F(WaitingClientsLeave, NoneOfTheirStatementsRunAndAFreshRequestIsAnsweredAtOnce) {
  // Seen leaving while they wait, or only once their turn comes.
  for (const bool seen_while_waiting : {true, false}) {
    SCOPED_TRACE(seen_while_waiting ? "left while waiting" : "gone at their turn");
    constexpr int LEAVING = 100;
    const auto& requests = route_requests();
    auto blocker = block();
    const long before = taken();

    asio::io_context io;
    std::vector<std::unique_ptr<tcp::socket>> leaving, staying;
    const auto send = [&](std::vector<std::unique_ptr<tcp::socket>>& to, const std::string& r) {
      to.push_back(std::make_unique<tcp::socket>(io));
      to.back()->connect({asio::ip::make_address("127.0.0.1"), port()});
      asio::write(*to.back(), asio::buffer(r));
    };
    for (int i = 0; i < LEAVING; ++i) send(leaving, requests[i % requests.size()]);
    // One client of each route stays, queued behind those that leave.
    for (const std::string& r : requests) send(staying, r);
    const std::size_t queued = leaving.size() + staying.size();
    ASSERT_TRUE(eventually([&] { return waiters() == queued; }, 20s))
        << waiters() << " of " << queued << " queued";

    // As browsers closing their tabs: a plain close, nothing unread on either side.
    for (auto& s : leaving) s->close();
    if (seen_while_waiting) {
      EXPECT_TRUE(eventually([&] { return waiters() == staying.size(); }, 20s))
          << waiters() << " still wait for the lock";
      EXPECT_EQ(taken(), before) << "a statement ran beside the blocking one";
    }
    unblock();
    EXPECT_EQ(blocker.get().status, 200u);

    for (auto& s : staying) {
      boost::beast::flat_buffer buffer;
      bhttp::response<bhttp::string_body> reply;
      bhttp::read(*s, buffer, reply);
      EXPECT_EQ(reply.result_int(), 200u) << reply.body();
    }
    const HttpReply fresh = http_post_json(port(), "/api/query", R"({"sql":"select 1 as one"})");
    EXPECT_EQ(fresh.body, R"({"results":[{"columns":["one"],"rows":[["1"]]}]})");
    // The lock is granted in order: any leaving request that had been run would have run
    // before the fresh one was answered, and any still queued would show.
    EXPECT_EQ(waiters(), 0u);
    EXPECT_EQ(taken() - before, static_cast<long>(staying.size()))
        << "requests whose clients had left ran their statements";
  }
}

}  // namespace
}  // namespace fw::test
