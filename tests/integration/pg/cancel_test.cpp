// Cancels go out from the sender's thread: asking never waits on the network, nor does the
// end of the scope while a cancel is on its way; each request is answered by a cancel sent
// after it, and requests made before it goes out share it. The database is reached through
// a proxy that can hold the cancel connections, so that one stays on its way.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "platform/pg/cancel.hpp"
#include "platform/pg/connection.hpp"
#include "tcp_proxy.hpp"
#include "test_db.hpp"

namespace {

using namespace std::chrono_literals;
using fw::test::TcpProxy;

fw::pg::Connection open_at(const std::string& host, std::uint16_t port) {
  const auto* db = fw::test::test_db();
  return fw::pg::Connection::open({{"host", host},
                               {"port", std::to_string(port)},
                               {"dbname", db->database},
                               {"user", db->user},
                               {"password", db->password}});
}

// A canceller for a connection through the proxy, with a sender of its own; the proxy
// holds every cancel that comes while in hold mode.
class HeldCancels : public testing::Test {
 protected:
  void SetUp() override {
    FW_REQUIRE_DB();
    proxy_ = std::make_unique<TcpProxy>(fw::test::test_db()->port);
    connection_.emplace(open_at("127.0.0.1", proxy_->port()));
    canceller_->attach(*connection_);
    proxy_->set_mode(TcpProxy::Mode::hold);
  }
  void TearDown() override {
    if (proxy_) proxy_->set_mode(TcpProxy::Mode::forward);  // lets held cancels end
  }
  // Sends what is queued and joins; then every cancel has reached the proxy.
  void end_sender() { sender_.reset(); }

  std::unique_ptr<TcpProxy> proxy_;
  std::optional<fw::pg::Connection> connection_;
  std::unique_ptr<fw::pg::CancelSender> sender_ = std::make_unique<fw::pg::CancelSender>();
  std::shared_ptr<fw::pg::Canceller> canceller_ = std::make_shared<fw::pg::Canceller>(*sender_);
};

TEST_F(HeldCancels, OneOnItsWayHoldsUpNeitherTheAskerNorTheEndOfTheScope) {
  auto asked = std::async(std::launch::async, [&] { canceller_->request(); });
  EXPECT_EQ(asked.wait_for(10s), std::future_status::ready);
  ASSERT_TRUE(proxy_->wait_accepted(2)) << "no cancel came";
  EXPECT_TRUE(canceller_->requested());

  auto detached = std::async(std::launch::async, [&] { canceller_->detach(); });
  const bool at_once = detached.wait_for(10s) == std::future_status::ready;
  proxy_->set_mode(TcpProxy::Mode::forward);
  EXPECT_TRUE(at_once) << "detaching waited for the cancel on its way";
  end_sender();
  EXPECT_EQ(proxy_->accepted(), 2u);
}

TEST_F(HeldCancels, RequestsWhileOneIsOnItsWayAreAnsweredByOneMore) {
  canceller_->request();
  ASSERT_TRUE(proxy_->wait_accepted(2)) << "no cancel came";
  // The one on its way may have left before a statement reached the server.
  for (int i = 0; i < 3; ++i) canceller_->request();
  proxy_->set_mode(TcpProxy::Mode::forward);
  end_sender();
  // The connection, the cancel held, and one more for the three requests.
  EXPECT_EQ(proxy_->accepted(), 3u);
}

TEST(Cancel, EndsARunningStatement) {
  FW_REQUIRE_DB();
  const auto* db = fw::test::test_db();
  fw::pg::Connection connection = open_at(db->host, db->port);
  auto canceller = std::make_shared<fw::pg::Canceller>();  // the process's sender
  auto run = std::async(std::launch::async, [&] {
    const fw::pg::CancelScope scope(canceller.get(), connection);
    try {
      connection.query("SELECT pg_sleep(60)");
    } catch (const fw::pg::Error& e) {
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
