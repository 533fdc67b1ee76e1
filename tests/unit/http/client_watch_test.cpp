// A handler that asks for it learns that its client has left, soon after it left; a
// request whose handler does not ask is never watched, so that a quick reply costs no
// timer.
#include "platform/http/client_watch.hpp"
#include "platform/http/server.hpp"

#include "test_support.hpp"

#include <boost/asio/steady_timer.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

namespace asio = boost::asio;
using http_test::Client;
using http_test::get;
using http_test::LiveServer;
using namespace std::chrono_literals;

// Promises through which the handlers report to the test thread. started is set once the watched
// handler has registered its hook. gone carries whether the hook and client_gone agreed. watched
// carries whether the plain request carried a watch.
struct Seen {
  std::promise<void> started;
  std::promise<bool> gone;  // by the hook and by `client_gone` both
  std::promise<bool> watched;
};

fw::http::Router router(std::shared_ptr<Seen> seen) {
  fw::http::Router r;
  // The handler asks to be watched and registers its hook before setting started, so the test
  // closes the client only after the hook is in place. It then checks the hook flag every 10 ms on
  // a timer for at most 5 s, rather than blocking its executor.
  r.get("/watched", [seen](fw::http::Request& request) -> asio::awaitable<fw::http::Response> {
    request.watch_client();
    auto hooked = std::make_shared<bool>(false);
    request.on_client_gone([hooked] { *hooked = true; });
    seen->started.set_value();
    asio::steady_timer pause(co_await asio::this_coro::executor);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!*hooked && std::chrono::steady_clock::now() < deadline) {
      pause.expires_after(10ms);
      co_await pause.async_wait(asio::use_awaitable);
    }
    // True only if the hook fired and client_gone also reports the client gone; running out the 5
    // s deadline gives false.
    seen->gone.set_value(*hooked && request.client_gone());
    co_return fw::http::text("late");
  });
  r.get("/plain", [seen](fw::http::Request& request) -> asio::awaitable<fw::http::Response> {
    // A handler that never calls watch_client should find request.watch null, since the request
    // was never watched.
    seen->watched.set_value(request.watch != nullptr);
    co_return fw::http::text("plain");
  });
  return r;
}

TEST(ClientWatch, AHandlerThatAsksLearnsOfALeavingClient) {
  auto seen = std::make_shared<Seen>();
  LiveServer server(router(seen));
  Client client(server.port());
  client.send(get("/watched"));
  ASSERT_EQ(seen->started.get_future().wait_for(5s), std::future_status::ready);
  client.socket().close();
  auto gone = seen->gone.get_future();
  // 6 s is more than the handler's own 5 s deadline, so the promise is set either way. A false
  // value, not a timeout, then shows that the client's leaving went unnoticed.
  ASSERT_EQ(gone.wait_for(6s), std::future_status::ready);
  EXPECT_TRUE(gone.get()) << "the handler never learnt that its client left";
}

TEST(ClientWatch, ARequestWhoseHandlerDoesNotAskIsNotWatched) {
  auto seen = std::make_shared<Seen>();
  LiveServer server(router(seen));
  Client client(server.port());
  EXPECT_EQ(client.exchange(get("/plain")).body(), "plain");
  auto watched = seen->watched.get_future();
  ASSERT_EQ(watched.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(watched.get());
}

}  // namespace
