// Clients that stop halfway lose their connection, and with it their place: a body of
// which no byte comes, a reply of which the client takes none. A client that keeps
// sending or reading, however slowly, is served whole. A connection kept alive gives its
// place to one that waits. Limits shortened for the test.
#include "platform/http/server.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <future>
#include <thread>

namespace {

namespace asio = boost::asio;
using http_test::Client;
using http_test::get;
using http_test::LiveServer;
using namespace std::chrono_literals;

constexpr auto LIMIT = 200ms;
// Far longer than LIMIT: an ended connection frees its place long before it.
constexpr auto PATIENCE = 10s;
// Larger than what the socket buffers of a loopback connection hold.
constexpr std::size_t BIG = 24u << 20;

// Pieces of `piece_size` bytes, `count` of them, or without end when `count` is 0.
class Pieces : public fw::http::BodyStream {
 public:
  Pieces(std::size_t piece_size, std::size_t count) : size_(piece_size), left_(count) {}
  asio::awaitable<std::string> next() override {
    if (left_ == 1) co_return std::string();
    if (left_ > 1) --left_;
    co_return std::string(size_, 'p');
  }

 private:
  std::size_t size_, left_;
};

fw::http::Router router() {
  fw::http::Router r;
  r.get("/hello",
        [](fw::http::Request&) -> asio::awaitable<fw::http::Response> { co_return fw::http::text("hello"); });
  r.post("/length", [](fw::http::Request& request) -> asio::awaitable<fw::http::Response> {
    co_return fw::http::text(std::to_string(request.body.size()));
  });
  r.get("/big", [](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    co_return fw::http::text(std::string(BIG, 'b'));
  });
  // BIG bytes in 1 MiB pieces after the first.
  r.get("/streamed", [](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    fw::http::Response response = fw::http::text(std::string(1 << 20, 's'));
    response.stream = std::make_shared<Pieces>(1 << 20, BIG >> 20);
    co_return response;
  });
  r.get("/endless", [](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    fw::http::Response response = fw::http::text("e");
    response.stream = std::make_shared<Pieces>(1 << 20, 0);
    co_return response;
  });
  return r;
}

fw::http::ServerOptions one_place() {
  fw::http::ServerOptions options;
  options.max_connections = 1;
  options.body_timeout = LIMIT;
  options.send_timeout = LIMIT;
  return options;
}

std::string post_head(std::size_t length) {
  return "POST /length HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(length) +
         "\r\n\r\n";
}

TEST(StalledClients, LoseTheirConnectionAndItsPlace) {
  struct Case {
    const char* what;
    std::string request;  // sent, and then nothing more read or written
  };
  const Case cases[] = {
      {"a body that stops coming", post_head(100) + std::string(10, 'x')},
      {"a reply that is not read", get("/big")},
      {"a streamed reply that is not read", get("/endless")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiveServer server(router(), one_place());
    Client stalled(server.port());
    stalled.send(c.request);
    // Waits behind the stalled one for the only place.
    Client next(server.port());
    next.send(get("/hello"));
    const auto reply = next.read_within(PATIENCE);
    ASSERT_TRUE(reply.has_value()) << "the place was never freed";
    EXPECT_EQ(reply->body(), "hello");
    EXPECT_TRUE(stalled.ended_within(PATIENCE));
  }
}

TEST(StalledClients, ASlowButSteadyClientIsServedWhole) {
  LiveServer server(router(), one_place());
  {
    SCOPED_TRACE("a body sent a byte at a time, over many times the limit");
    Client client(server.port());
    constexpr std::size_t LENGTH = 12;
    client.send(post_head(LENGTH));
    for (std::size_t i = 0; i < LENGTH; ++i) {
      std::this_thread::sleep_for(LIMIT / 2);
      client.send("x");
    }
    const auto reply = client.read_within(PATIENCE);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->body(), std::to_string(LENGTH));
  }
  // Slow at first: the server's sends wait far longer than the limit for room, since the
  // system wakes a sender only once much of its buffer has gone.
  constexpr auto SLOW_FOR = 1500ms;
  for (const char* target : {"/big", "/streamed"}) {
    SCOPED_TRACE(std::string("a reply read a little at a time: ") + target);
    Client client(server.port());
    client.send(get(target, "Connection: close\r\n"));
    std::string all;
    std::array<char, 1 << 16> piece;
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
      const bool slow = std::chrono::steady_clock::now() - started < SLOW_FOR;
      boost::system::error_code ec;
      const std::size_t n =
          client.socket().read_some(asio::buffer(piece.data(), slow ? 16384 : piece.size()), ec);
      all.append(piece.data(), n);
      if (ec) break;
      if (slow) std::this_thread::sleep_for(20ms);
    }
    const auto body = all.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    std::size_t payload = all.size() - body - 4;
    // Chunk sizes and ends around the pieces.
    if (std::string_view(target) == "/streamed") payload -= (BIG >> 20) * 10 + 5;
    EXPECT_EQ(payload, BIG);
    EXPECT_GT(std::chrono::steady_clock::now() - started, SLOW_FOR) << "not slow enough to tell";
  }
}

TEST(StalledClients, AConnectionGoingIdleGivesItsPlaceToOneThatWaits) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  fw::http::Router r = router();
  r.get("/held", [released](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    asio::steady_timer pause(co_await asio::this_coro::executor);
    while (released.wait_for(0s) != std::future_status::ready) {
      pause.expires_after(1ms);
      co_await pause.async_wait(asio::use_awaitable);
    }
    co_return fw::http::text("held");
  });
  LiveServer server(std::move(r), one_place());
  Client busy(server.port());
  busy.send(get("/held"));
  // It waits for the place while the only connection is busy, so none is idle to take.
  Client next(server.port());
  next.send(get("/hello"));
  release->set_value();
  const auto held = busy.read_within(PATIENCE);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->body(), "held");
  // At once, not at the head deadline of the one kept alive.
  const auto reply = next.read_within(fw::http::ServerOptions{}.head_timeout / 4);
  ASSERT_TRUE(reply.has_value()) << "the idle connection kept its place";
  EXPECT_EQ(reply->body(), "hello");
  EXPECT_TRUE(busy.closed_by_server());
}

TEST(StalledClients, TheLimitsAreThoseOfTheServerDefaults) {
  const fw::http::ServerOptions defaults;
  EXPECT_EQ(defaults.body_timeout, 10s);
  EXPECT_EQ(defaults.send_timeout, 60s);
}

}  // namespace
