// When the watch asks a client that stopped sending whether it is still there: at its
// fifth look and not before, never over HTTP/1.0, and at once for work about to start
// when the caller says so. The tests count the watch's looks, not time.
#include "platform/http/client_watch.hpp"

#include <poll.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr std::string_view PROBE = "HTTP/1.1 100 Continue\r\n\r\n";

// A loopback connection: the server's end is watched, the client's end leaves or stays.
struct Connection {
  asio::io_context io;
  tcp::socket client{io};
  tcp::socket server{io};

  Connection() {
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    client.connect(acceptor.local_endpoint());
    server = acceptor.accept();
  }

  // Runs the watch's timer until it has looked `n` times in all.
  void run_until_look(const fw::http::ClientWatch& watch, int n) {
    while (watch.looks() < n && io.run_one() > 0) {
    }
    ASSERT_EQ(watch.looks(), n);
  }

  std::shared_ptr<fw::http::ClientWatch> watch(bool http_1_1) {
    return std::make_shared<fw::http::ClientWatch>(
        fw::http::WatchedConnection{io.get_executor(), server.native_handle(), http_1_1});
  }

  // What the server sent the client so far; with `wait`, once something came (or 5 s
  // passed, which only a fault reaches).
  std::string received(bool wait = false) {
    if (wait) {
      pollfd fd{client.native_handle(), POLLIN, 0};
      ::poll(&fd, 1, 5000);
    }
    std::string got(client.available(), '\0');
    if (!got.empty()) client.read_some(asio::buffer(got));
    return got;
  }
};

TEST(ClientWatchProbe, AHalfClosedClientIsAskedAtTheFifthLookAndOverHttp10Never) {
  for (const bool http_1_1 : {true, false}) {
    SCOPED_TRACE(http_1_1 ? "HTTP/1.1" : "HTTP/1.0");
    Connection c;
    c.client.shutdown(tcp::socket::shutdown_send);
    auto watch = c.watch(http_1_1);
    watch->start();
    constexpr int ASKED_AT = 5;  // half a second of ticks: a quick reply answers it first
    for (int look = 1; look < ASKED_AT; ++look) {
      c.run_until_look(*watch, look);
      EXPECT_EQ(c.received(), "") << "asked at look " << look;
    }
    c.run_until_look(*watch, ASKED_AT);
    if (http_1_1) {
      EXPECT_EQ(c.received(true), PROBE);
    } else {
      // Twice the looks it takes over HTTP/1.1, and still nothing.
      c.run_until_look(*watch, 2 * ASKED_AT);
      EXPECT_EQ(c.received(), "");
    }
    EXPECT_FALSE(watch->gone()) << "a client that only stopped sending is still there";
    watch->stop();
  }
}

TEST(ClientWatchProbe, ALookBeforeWorkStartsFindsAClientThatLeft) {
  enum class Client { Closes, Resets, HalfCloses };
  struct Case {
    const char* name;
    Client client;
    bool http_1_1;
    bool ask;
    bool gone;
    std::string_view received;  // by a client that still reads
  };
  const Case cases[] = {
      {"closed, asked", Client::Closes, true, true, true, ""},
      // A reset needs no asking.
      {"reset, not asked", Client::Resets, true, false, true, ""},
      {"half-closed, asked", Client::HalfCloses, true, true, false, PROBE},
      {"half-closed, not asked", Client::HalfCloses, true, false, false, ""},
      {"half-closed over HTTP/1.0, asked", Client::HalfCloses, false, true, false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Connection c;
    auto watch = c.watch(k.http_1_1);
    switch (k.client) {
      case Client::Closes: c.client.close(); break;
      case Client::Resets:
        c.client.set_option(asio::socket_base::linger(true, 0));
        c.client.close();
        break;
      case Client::HalfCloses: c.client.shutdown(tcp::socket::shutdown_send); break;
    }
    EXPECT_EQ(watch->gone_now(k.ask), k.gone);
    EXPECT_EQ(watch->left().stop_requested(), k.gone);
    if (k.client == Client::HalfCloses) {
      EXPECT_EQ(c.received(!k.received.empty()), k.received);
    }
  }
}

}  // namespace
