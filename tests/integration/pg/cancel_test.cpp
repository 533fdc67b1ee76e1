// Cancels go out from the sender's thread: asking never waits on the network, nor does the
// end of the scope while a cancel is on its way; each request is answered by a cancel sent
// after it, and requests made before it goes out share it. The database is reached through
// a proxy that can hold the cancel connections, so that one stays on its way.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "platform/pg/cancel.hpp"
#include "platform/pg/connection.hpp"
#include "tcp_proxy.hpp"
#include "test_db.hpp"

namespace {

using namespace std::chrono_literals;
using fw::test::TcpProxy;

pg::Connection open_at(const std::string& host, std::uint16_t port) {
  const auto* db = fw::test::test_db();
  return pg::Connection::open({{"host", host},
                               {"port", std::to_string(port)},
                               {"dbname", db->database},
                               {"user", db->user},
                               {"password", db->password}});
}

TEST(Cancel, ACancelOnItsWayHoldsUpNeitherTheAskerNorTheEndOfTheScope) {
  FW_REQUIRE_DB();
  TcpProxy proxy(fw::test::test_db()->port);
  pg::Connection connection = open_at("127.0.0.1", proxy.port());
  auto sender = std::make_unique<pg::CancelSender>();
  auto canceller = std::make_shared<pg::Canceller>(*sender);
  canceller->attach(connection);

  proxy.set_mode(TcpProxy::Mode::hold);
  auto asked = std::async(std::launch::async, [&] { canceller->request(); });
  EXPECT_EQ(asked.wait_for(10s), std::future_status::ready);
  ASSERT_TRUE(proxy.wait_accepted(2)) << "no cancel came";
  EXPECT_TRUE(canceller->requested());

  auto detached = std::async(std::launch::async, [&] { canceller->detach(); });
  const bool at_once = detached.wait_for(10s) == std::future_status::ready;
  proxy.set_mode(TcpProxy::Mode::forward);  // lets the held cancel end
  EXPECT_TRUE(at_once) << "detaching waited for the cancel on its way";
  sender.reset();
  EXPECT_EQ(proxy.accepted(), 2u);
}

TEST(Cancel, RequestsWhileOneIsOnItsWayAreAnsweredByOneMore) {
  FW_REQUIRE_DB();
  TcpProxy proxy(fw::test::test_db()->port);
  pg::Connection connection = open_at("127.0.0.1", proxy.port());
  auto sender = std::make_unique<pg::CancelSender>();
  auto canceller = std::make_shared<pg::Canceller>(*sender);
  const pg::CancelScope scope(canceller.get(), connection);

  proxy.set_mode(TcpProxy::Mode::hold);
  canceller->request();
  ASSERT_TRUE(proxy.wait_accepted(2)) << "no cancel came";
  // The one on its way may have left before a statement reached the server.
  for (int i = 0; i < 3; ++i) canceller->request();
  proxy.set_mode(TcpProxy::Mode::forward);
  sender.reset();  // sends what is queued, then joins
  // The connection, the cancel held, and one more for the three requests.
  EXPECT_EQ(proxy.accepted(), 3u);
}

TEST(Cancel, EndsARunningStatement) {
  FW_REQUIRE_DB();
  const auto* db = fw::test::test_db();
  pg::Connection connection = open_at(db->host, db->port);
  auto canceller = std::make_shared<pg::Canceller>();  // the process's sender
  auto run = std::async(std::launch::async, [&] {
    const pg::CancelScope scope(canceller.get(), connection);
    try {
      connection.query("SELECT pg_sleep(60)");
    } catch (const pg::Error& e) {
      return std::string(e.what());
    }
    return std::string("not cancelled");
  });
  // Asked again until it ends: a cancel before the statement reached the server is missed.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (run.wait_for(100ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < deadline)
    canceller->request();
  ASSERT_EQ(run.wait_for(0s), std::future_status::ready) << "the statement ran on";
  EXPECT_NE(run.get().find("cancel"), std::string::npos);
}

}  // namespace
