// Connections that hold a place without working: a flood waits in the listen backlog,
// kept-alive idle connections give their places up to new ones at once, connections
// that send nothing, or a head that never ends, are closed at the head deadline (counted
// from the connect, so a wait in the backlog is part of it), and a body that stops coming
// at the body deadline. Run against the real program.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "api/web_server.hpp"
#include "http_client.hpp"
#include "test_db.hpp"
#include "web_program.hpp"

namespace fw::test {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int CAP = static_cast<int>(api::MAX_CLIENT_CONNECTIONS);
// How long the server gives a connection to send a whole head.
constexpr auto HEAD_TIMEOUT = 10s;
// Enough for a place of the cap of 128 whatever the limit the tests run under.
constexpr rlim_t DESCRIPTORS = 1024;

struct Connection {
  explicit Connection(asio::io_context& io, std::uint16_t port) : socket(io) {
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
  }
  // One request on this kept-alive connection; 0 when the server closed it.
  unsigned exchange(const std::string& target) {
    boost::system::error_code ec;
    asio::write(socket, asio::buffer("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), ec);
    bhttp::response<bhttp::string_body> reply;
    if (!ec) bhttp::read(socket, buffer, reply, ec);
    return ec ? 0 : reply.result_int();
  }
  // Whether the server has closed it (looks without waiting).
  bool closed() {
    socket.non_blocking(true);
    char c;
    boost::system::error_code ec;
    socket.read_some(asio::buffer(&c, 1), ec);
    socket.non_blocking(false);
    return ec && ec != asio::error::would_block;
  }
  tcp::socket socket;
  boost::beast::flat_buffer buffer;
};

TEST(ConnectionCap, FloodWaitsInTheBacklogAndNeverBreaksAccepts) {
  FW_REQUIRE_DB();
  // Without the cap, a flood this size uses up the descriptors of a process limited to 256.
  constexpr int FLOOD = 400;
  WebProgram program({.descriptor_limit = 256});
  ASSERT_EQ(http_get(program.port(), "/api/info").status, 200u);
  const int idle = program.open_descriptors();

  asio::io_context io;
  std::vector<tcp::socket> flood;
  for (int i = 0; i < FLOOD; ++i) {
    flood.emplace_back(io);
    flood.back().connect({asio::ip::make_address("127.0.0.1"), program.port()});
  }
  // The cap, and the one connection accepted to wait for a place; never more.
  ASSERT_TRUE(eventually([&] { return program.open_descriptors() - idle >= CAP; }, 20s));
  EXPECT_LE(program.open_descriptors() - idle, CAP + 1);

  auto behind =
      std::async(std::launch::async, [&] { return http_get(program.port(), "/api/info"); });
  flood.clear();
  ASSERT_EQ(behind.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(behind.get().status, 200u);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(http_get(program.port(), "/").status, 200u) << i;
  EXPECT_TRUE(program.running());
  EXPECT_EQ(program.err().find("rror"), std::string::npos) << program.err();
}

TEST(HeldConnections, KeptAliveIdleOnesGiveTheirPlacesToNewOnesAtOnce) {
  FW_REQUIRE_DB();
  WebProgram program({.descriptor_limit = DESCRIPTORS});
  asio::io_context io;
  std::vector<std::unique_ptr<Connection>> held;
  for (int i = 0; i < CAP; ++i) {
    held.push_back(std::make_unique<Connection>(io, program.port()));
    ASSERT_EQ(held.back()->exchange("/api/info"), 200u) << i;
  }
  const auto held_since = Clock::now();

  // A browser tab in use all along: its kept-alive connections are never closed under it.
  std::atomic<bool> tab_done{false};
  std::atomic<int> tab_requests{0}, tab_failures{0};
  std::thread tab([&] {
    asio::io_context tab_io;
    std::vector<std::unique_ptr<Connection>> tab_connections;
    for (int i = 0; i < 4; ++i)
      tab_connections.push_back(std::make_unique<Connection>(tab_io, program.port()));
    while (!tab_done) {
      for (auto& c : tab_connections) {
        if (c->exchange("/api/tables") != 200u) ++tab_failures;
        ++tab_requests;
      }
    }
  });
  EXPECT_TRUE(eventually([&] { return tab_requests >= 40; }, 30s));

  // New connections that stay open after their reply, so each one needs a place.
  constexpr int FRESH = 10;
  std::vector<std::unique_ptr<Connection>> fresh;
  for (int i = 0; i < FRESH; ++i) {
    const auto sent = Clock::now();
    fresh.push_back(std::make_unique<Connection>(io, program.port()));
    auto status =
        std::async(std::launch::async, [&] { return fresh.back()->exchange("/api/info"); });
    ASSERT_EQ(status.wait_for(60s), std::future_status::ready) << i;
    EXPECT_EQ(status.get(), 200u);
    // At once, not when a held connection's head deadline frees its place.
    EXPECT_LT(Clock::now() - sent, HEAD_TIMEOUT / 2) << i;
  }
  tab_done = true;
  tab.join();
  EXPECT_EQ(tab_failures, 0) << "of " << tab_requests;

  // Only the places wanted were taken back, the oldest idle connections first.
  ASSERT_LT(Clock::now() - held_since, HEAD_TIMEOUT) << "too slow to tell what closed them";
  int closed = 0;
  for (auto& c : held) closed += c->closed();
  EXPECT_GE(closed, FRESH + 4);
  EXPECT_LE(closed, FRESH + 4 + 4);
  EXPECT_TRUE(held.front()->closed());
}

TEST(HeldConnections, SilentOrUnfinishedRequestsAreClosedAtTheirDeadline) {
  FW_REQUIRE_DB();
  enum class Held { silent, trickled_head, stalled_body };
  struct Case {
    const char* what;
    Held held;
  };
  // A head sent one header at a time never ends: only a deadline for the whole head
  // closes it. A body of which no byte comes for the body limit closes too.
  const Case cases[] = {{"nothing sent", Held::silent},
                        {"a head that never ends", Held::trickled_head},
                        {"a body that stops coming", Held::stalled_body}};
  for (const Case& c : cases) {
    const bool trickle = c.held == Held::trickled_head;
    SCOPED_TRACE(c.what);
    WebProgram program({.descriptor_limit = DESCRIPTORS});
    asio::io_context io;
    std::vector<std::unique_ptr<Connection>> held;
    const auto held_since = Clock::now();
    for (int i = 0; i < CAP; ++i) {
      held.push_back(std::make_unique<Connection>(io, program.port()));
      if (trickle)
        asio::write(held.back()->socket,
                    asio::buffer(std::string("GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
      if (c.held == Held::stalled_body)
        asio::write(held.back()->socket,
                    asio::buffer(std::string("POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                             "Content-Type: application/json\r\n"
                                             "Content-Length: 1000\r\n\r\n{\"sql\":")));
    }
    // Silent ones connected after them wait in the listen backlog, and that wait counts
    // against their head deadline: they are closed soon after the held ones, not a whole
    // head deadline later.
    constexpr int BEHIND = 4;
    std::vector<std::unique_ptr<Connection>> behind;
    std::vector<Clock::time_point> behind_since;
    std::vector<std::future<Clock::time_point>> behind_ended;
    for (int i = 0; i < BEHIND; ++i) {
      behind_since.push_back(Clock::now());
      behind.push_back(std::make_unique<Connection>(io, program.port()));
      behind_ended.push_back(std::async(std::launch::async, [&c = *behind.back()] {
        std::array<char, 256> junk;
        boost::system::error_code ec;
        while (!ec) c.socket.read_some(asio::buffer(junk), ec);
        return Clock::now();
      }));
    }
    // Else they could not have waited long enough for a missed wait to show.
    if (behind_since.back() - held_since >= HEAD_TIMEOUT / 4) {
      ADD_FAILURE() << "too slow to tell";
      program.stop();  // ends the reads
      continue;
    }
    // Connected after them, the fresh one is behind them in the listen backlog.
    auto fresh =
        std::async(std::launch::async, [&] { return http_get(program.port(), "/api/info"); });
    const auto deadline = Clock::now() + HEAD_TIMEOUT + 50s;
    while (fresh.wait_for(500ms) != std::future_status::ready && Clock::now() < deadline) {
      if (!trickle) continue;
      for (auto& c : held) {
        boost::system::error_code ignored;
        asio::write(c->socket, asio::buffer(std::string("X-More: 1\r\n")), ignored);
      }
    }
    if (fresh.wait_for(0s) != std::future_status::ready) {
      ADD_FAILURE() << "no place came free for the fresh connection";
      program.stop();  // ends its wait
      continue;
    }
    EXPECT_EQ(fresh.get().status, 200u);
    for (int i = 0; i < BEHIND; ++i) {
      if (behind_ended[i].wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "connection " << i << " behind the held ones was never closed";
        program.stop();  // ends the reads
        break;
      }
      // A margin no load reaches; a wait not counted takes another whole head deadline.
      EXPECT_LT(behind_ended[i].get() - behind_since[i], HEAD_TIMEOUT + HEAD_TIMEOUT / 2) << i;
    }
    int open = 0;
    EXPECT_TRUE(eventually(
        [&] {
          open = 0;
          for (auto& c : held) open += !c->closed();
          return open == 0;
        },
        20s))
        << open << " held connections still open";
  }
}

}  // namespace
}  // namespace fw::test
