/*
 * Runs a real Server on a loopback port through LiveServer and speaks raw HTTP/1.1 to it with
 * Client. The tests cover keep-alive and pipelining, Connection: close, HEAD with no body bytes,
 * 405 with Allow, body and header size limits, 100-continue, malformed requests, clients leaving
 * mid-reply, throwing handlers, unsendable headers, bind failures, and handlers waiting on an
 * AsyncLock while others are served. basic_router answers with a fixed text, with the length of a
 * JSON body's sql field, or through a fallback naming method and path, so each reply shows which
 * path it took.
 */
#include "platform/http/json_body.hpp"
#include "platform/http/server.hpp"
#include "platform/runtime/async_lock.hpp"

#include "test_support.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <sstream>
#include <utility>

namespace {

namespace asio = boost::asio;
using http_test::Client;
using http_test::get;
using http_test::LiveServer;
using http_test::post_json;
using namespace std::chrono_literals;

fw::http::Router basic_router() {
  fw::http::Router router;
  router.get("/hello", [](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    co_return fw::http::text("hello");
  });
  router.post("/echo", [](fw::http::Request& r) -> asio::awaitable<fw::http::Response> {
    auto [sql] = fw::http::json_body(r, "QueryRequest", {"sql"});
    co_return fw::http::text(std::to_string(sql.size()));
  });
  router.fallback([](fw::http::Request& r) -> asio::awaitable<fw::http::Response> {
    co_return fw::http::text("page " + r.method + " " + std::string(r.path()));
  });
  return router;
}

// A JSON body of exactly `size` bytes whose "sql" is `size - 10` bytes long.
std::string body_of(std::size_t size) {
  // The JSON around the value adds 10 bytes, 8 for {"sql":" and 2 for "}, so body_of(1000) carries
  // 990 x's; size must be at least 10.
  return R"({"sql":")" + std::string(size - 10, 'x') + R"("})";
}

TEST(Server, KeepsTheConnectionAliveAcrossRequests) {
  LiveServer server(basic_router());
  Client client(server.port());
  // Three exchanges in a row on one client show that the connection survives each reply with
  // keep-alive set.
  for (int i = 0; i < 3; ++i) {
    auto r = client.exchange(get("/hello"));
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body(), "hello");
    EXPECT_EQ(r["content-type"], "text/plain; charset=utf-8");
    EXPECT_TRUE(r.keep_alive());
  }
  // Pipelined: both requests in one write, replies in order.
  client.send(get("/hello") + get("/other"));
  // Replies come back in request order, and the second went to the fallback since /other has no
  // route.
  EXPECT_EQ(client.read().body(), "hello");
  EXPECT_EQ(client.read().body(), "page GET /other");
}

TEST(Server, ClosesWhenTheClientAsks) {
  LiveServer server(basic_router());
  Client client(server.port());
  auto r = client.exchange(get("/hello", "Connection: close\r\n"));
  EXPECT_EQ(r.body(), "hello");
  EXPECT_FALSE(r.keep_alive());
  // After its reply the server ends the connection, as the request asked.
  EXPECT_TRUE(client.closed_by_server());
}

TEST(Server, AnswersHeadWithTheGetHeadersAndNoBody) {
  LiveServer server(basic_router());
  Client client(server.port());
  auto head = client.exchange("HEAD /hello HTTP/1.1\r\nHost: t\r\n\r\n", true);
  EXPECT_EQ(head.result_int(), 200);
  // content-length is that of the GET body "hello" even though no body follows. The 12 for HEAD /x
  // below is the length of the fallback's "page HEAD /x".
  EXPECT_EQ(head["content-length"], "5");
  EXPECT_EQ(head["content-type"], "text/plain; charset=utf-8");
  EXPECT_EQ(head.body(), "");
  // No body bytes were sent: the next reply on the connection reads cleanly.
  EXPECT_EQ(client.exchange("HEAD /x HTTP/1.1\r\nHost: t\r\n\r\n", true)["content-length"], "12");
  EXPECT_EQ(client.exchange(get("/hello")).body(), "hello");
}

// The rest of a body, given once.
class OneMorePiece : public fw::http::BodyStream {
 public:
  // next yields the piece on its first call and an empty string on each later call, since
  // std::exchange leaves piece_ empty.
  explicit OneMorePiece(std::string piece) : piece_(std::move(piece)) {}
  asio::awaitable<std::string> next() override { co_return std::exchange(piece_, {}); }

 private:
  std::string piece_;
};

TEST(Server, AnswersHeadOfAStreamedReplyWithItsHeadersAndNoBody) {
  fw::http::Router router = basic_router();
  router.get("/streamed", [](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    fw::http::Response response = fw::http::text("first ");
    // The reply body is text's "first " followed by what the stream yields, so a GET sees "first
    // second" sent chunked.
    response.stream = std::make_shared<OneMorePiece>("second");
    co_return response;
  });
  LiveServer server(std::move(router));
  Client client(server.port());
  EXPECT_EQ(client.exchange(get("/streamed")).body(), "first second");
  auto head = client.exchange("HEAD /streamed HTTP/1.1\r\nHost: t\r\n\r\n", true);
  EXPECT_EQ(head.result_int(), 200);
  // The streamed reply is still announced as chunked for HEAD, though no chunk follows the head.
  EXPECT_EQ(head["transfer-encoding"], "chunked");
  EXPECT_EQ(head["content-type"], "text/plain; charset=utf-8");
  // Had a chunk followed the head, this reply would not parse.
  EXPECT_EQ(client.exchange(get("/hello")).body(), "hello");
}

TEST(Server, Answers405WithAllow) {
  LiveServer server(basic_router());
  Client client(server.port());
  auto r = client.exchange("DELETE /hello HTTP/1.1\r\nHost: t\r\n\r\n");
  EXPECT_EQ(r.result_int(), 405);
  EXPECT_EQ(r["allow"], "GET,HEAD");
  EXPECT_EQ(r.body(), "");
  // A GET to the POST-only /echo lists POST alone, because HEAD is added only beside GET.
  auto g = client.exchange(get("/echo"));
  EXPECT_EQ(g.result_int(), 405);
  EXPECT_EQ(g["allow"], "POST");
}

// With body_limit at 1000, a 1000-byte body passes with the connection kept alive. A 1001-byte
// body gets 413 and the connection is not kept, so each case opens its own client.
TEST(Server, ReadsABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  fw::http::ServerOptions options;
  options.body_limit = 1000;
  LiveServer server(basic_router(), options);

  Client at_limit(server.port());
  auto ok = at_limit.exchange(post_json("/echo", body_of(1000)));
  EXPECT_EQ(ok.result_int(), 200);
  EXPECT_EQ(ok.body(), "990");
  EXPECT_TRUE(ok.keep_alive());

  Client over(server.port());
  auto refused = over.exchange(post_json("/echo", body_of(1001)));
  EXPECT_EQ(refused.result_int(), 413);
  EXPECT_EQ(refused.body(), "Failed to buffer the request body: length limit exceeded");
  EXPECT_FALSE(refused.keep_alive());

  // Chunked: the limit counts what arrives.
  auto body = body_of(1001);
  Client chunked(server.port());
  // The size line is the body length in hex, and with no Content-Length to check up front the 413
  // shows the limit was applied to the chunk data itself.
  auto r = chunked.exchange(
      "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n" +
      (std::stringstream() << std::hex << body.size()).str() + "\r\n" + body + "\r\n0\r\n\r\n");
  EXPECT_EQ(r.result_int(), 413);

  // The media type is checked before the size.
  Client untyped(server.port());
  // With post_json's third argument empty, the reply is 415 even though the body is also over the
  // limit.
  EXPECT_EQ(untyped.exchange(post_json("/echo", body_of(1001), "")).result_int(), 415);

  // A route that reads no body is served anyway.
  Client fallback(server.port());
  // The fallback never calls json_body, so the size limit takes effect only when a handler reads
  // the body.
  auto page = fallback.exchange(post_json("/page", body_of(1001)));
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_EQ(page.body(), "page POST /page");
}

TEST(Server, DefaultLimitIsTenMebibytes) {
  LiveServer server(basic_router());
  // 10 MiB is 10 × 1024 × 1024 = 10485760 bytes.
  constexpr std::size_t LIMIT = 10485760;
  Client at_limit(server.port());
  EXPECT_EQ(at_limit.exchange(post_json("/echo", body_of(LIMIT))).body(),
            std::to_string(LIMIT - 10));
  Client over(server.port());
  EXPECT_EQ(over.exchange(post_json("/echo", body_of(LIMIT + 1))).result_int(), 413);
}

// A GET head of exactly `size` bytes made of header lines of about 100 bytes.
std::string head_of(std::size_t size) {
  // Each pass adds an X-Pad-i line with up to 100 a's, fewer when room runs short, until at most
  // four bytes remain; the closing blank line then adds two. For 1024: the start is 30 bytes, and
  // eight full 111-byte lines reach 918. The ninth line gets min(100, 104 - 9 - 2) = 93 a's to
  // reach 1022, and the final CR LF makes 1024.
  std::string head = "GET /hello HTTP/1.1\r\nHost: t\r\n";
  for (int i = 0; head.size() + 4 < size; ++i) {
    std::string line = "X-Pad-" + std::to_string(i) + ": ";
    const std::size_t room = size - head.size() - 2;  // leave the closing line break
    const std::size_t value = std::min<std::size_t>(100, room - line.size() - 2);
    head += line + std::string(value, 'a') + "\r\n";
  }
  head += "\r\n";
  return head;
}

// The limit holds for the whole head however it arrives; the parser alone would
// measure only what it has not parsed yet, so a head sent in pieces could pass it.
TEST(Server, HoldsTheHeaderLimitAgainstTheWholeHead) {
  // 1024 bytes pass and 1025 get 431 whether sent at once or split at byte 600. In the 1300 case
  // the second piece is 700 bytes, under the limit on its own, so only counting the whole head
  // refuses it.
  fw::http::ServerOptions options;
  options.header_limit = 1024;
  LiveServer server(basic_router(), options);
  struct Case {
    std::size_t size;
    bool in_pieces;
    unsigned status;
  } cases[] = {
      {1000, false, 200}, {1024, false, 200}, {1025, false, 431},
      {1024, true, 200},  {1025, true, 431},  {1300, true, 431},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.in_pieces ? " in pieces" : " at once"));
    const std::string head = head_of(c.size);
    ASSERT_EQ(head.size(), c.size);
    Client client(server.port());
    if (c.in_pieces) {
      // The server parses the first piece before the rest arrives.
      client.send(head.substr(0, 600));
      // The 100 ms pause lets the server read the first piece on its own before the rest is sent.
      std::this_thread::sleep_for(100ms);
      client.send(head.substr(600));
    } else {
      client.send(head);
    }
    auto r = client.read();
    EXPECT_EQ(r.result_int(), c.status);
    // A 431 still carries a reply body starting "Bad request: " before the server closes the
    // connection.
    if (c.status == 431) {
      EXPECT_TRUE(r.body().starts_with("Bad request: "));
      EXPECT_FALSE(r.keep_alive());
      if (!r.keep_alive()) {
        EXPECT_TRUE(client.closed_by_server());
      }
    }
  }
}

// The head announces 100-continue, so the server sends the interim 100 before any body is sent.
// The 20-byte body then follows, and its 10-byte sql gives the reply "10".
TEST(Server, SendsContinueWhenAsked) {
  LiveServer server(basic_router());
  Client client(server.port());
  auto body = body_of(20);
  client.send(
      "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
      "Content-Length: 20\r\n\r\n");
  EXPECT_EQ(client.read(true).result_int(), 100);
  client.send(body);
  EXPECT_EQ(client.read().body(), "10");
}

TEST(Server, AnswersAMalformedRequestWith400AndCloses) {
  LiveServer server(basic_router());
  Client client(server.port());
  // A header line without a colon makes the request unparsable.
  auto r = client.exchange("GET /hello HTTP/1.1\r\nBad Header\r\n\r\n");
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_TRUE(client.closed_by_server());
}

// Three clients ask for a 64 MiB reply, read only the first bytes and close, so the server's
// writes fail partway. The other connections keep working and the hook count stays 0, so such a
// failed write is not passed to the hook.
TEST(Server, AClientVanishingMidReplyCostsOnlyItsConnection) {
  std::atomic<int> hook_calls{0};
  fw::http::Router router = basic_router();
  router.get("/big", [](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    co_return fw::http::text(std::string(64 << 20, 'b'));
  });
  // The third LiveServer argument receives the exceptions that end a connection, as the next test
  // shows; here it only counts them.
  LiveServer server(std::move(router), {}, [&](std::exception_ptr) { ++hook_calls; });

  Client other(server.port());  // an idle keep-alive connection that must survive
  EXPECT_EQ(other.exchange(get("/hello")).body(), "hello");
  for (int i = 0; i < 3; ++i) {
    Client leaving(server.port());
    leaving.send(get("/big"));
    char some[4096];
    leaving.socket().read_some(asio::buffer(some));
    leaving.socket().close();
  }
  Client fresh(server.port());
  EXPECT_EQ(fresh.exchange(get("/hello")).body(), "hello");
  EXPECT_EQ(other.exchange(get("/hello")).body(), "hello");
  EXPECT_EQ(hook_calls, 0);
}

TEST(Server, AThrowingHandlerEndsOnlyItsConnectionAndReachesTheHook) {
  std::promise<std::string> caught;
  fw::http::Router router = basic_router();
  router.get("/throw", [](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    throw std::runtime_error("handler broke");
    co_return fw::http::text("unreached");
  });
  // The hook rethrows the exception_ptr to read its message and hands the message to the test
  // thread through the promise.
  LiveServer server(std::move(router), {}, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      caught.set_value(ex.what());
    }
  });
  Client other(server.port());
  EXPECT_EQ(other.exchange(get("/hello")).body(), "hello");

  Client victim(server.port());
  victim.send(get("/throw"));
  // The throwing request gets its connection closed by the server, and the exception reaches the
  // hook with its message intact.
  EXPECT_TRUE(victim.closed_by_server());
  auto message = caught.get_future();
  ASSERT_EQ(message.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(message.get(), "handler broke");

  // The connection opened before the failure still serves requests.
  EXPECT_EQ(other.exchange(get("/hello")).body(), "hello");
}

TEST(Server, ReplacesAnUnsendableHeaderWith500) {
  fw::http::Router router;
  router.get("/file", [](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    auto r = fw::http::text("data");
    // The CR LF inside the value would split it into a second header line named x. The server
    // replies 500 instead, and the reply carries no x header.
    r.headers.emplace_back("content-disposition", "attachment; filename=\"a\r\nx: y\"");
    co_return r;
  });
  LiveServer server(std::move(router));
  Client client(server.port());
  auto r = client.exchange(get("/file"));
  EXPECT_EQ(r.result_int(), 500);
  EXPECT_EQ(r.body(), "failed to parse header value");
  EXPECT_EQ(r.count("x"), 0u);
}

TEST(Server, ReportsABindFailureToTheCaller) {
  LiveServer first(basic_router());
  asio::io_context io;
  // A port already bound by the first server and a host that does not parse as an address both
  // make the constructor throw system_error.
  EXPECT_THROW(fw::http::Server(io.get_executor(), "127.0.0.1", first.port(), basic_router()),
               boost::system::system_error);
  EXPECT_THROW(fw::http::Server(io.get_executor(), "not an address", 0, basic_router()),
               boost::system::system_error);
}

TEST(Server, ServesOtherRequestsWhileAHandlerWaitsForTheLock) {
  // /slow takes the lock and then waits on a timer until the test releases it; /queued waits for
  // the same lock. order records which handler got past the lock first.
  auto lock = std::make_shared<fw::runtime::AsyncLock>();
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> holding;
  auto held = holding.get_future();
  std::atomic<int> order{0};
  fw::http::Router router = basic_router();
  router.get("/slow", [=, &order, &holding](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    auto guard = co_await lock->lock();
    holding.set_value();
    // Long work handed to another thread; this task suspends, no worker blocks.
    asio::steady_timer wait(co_await asio::this_coro::executor);
    // wait_for(0s) only checks readiness, so the coroutine yields to the 1 ms timer between checks
    // instead of blocking its worker thread.
    while (released.wait_for(0s) != std::future_status::ready) {
      wait.expires_after(1ms);
      co_await wait.async_wait(asio::use_awaitable);
    }
    co_return fw::http::text("slow " + std::to_string(order++));
  });
  router.get("/queued", [=, &order](fw::http::Request&) -> asio::awaitable<fw::http::Response> {
    auto guard = co_await lock->lock();
    co_return fw::http::text("queued " + std::to_string(order++));
  });
  LiveServer server(std::move(router));

  Client slow(server.port());
  slow.send(get("/slow"));
  // Waits until /slow holds the lock, so /queued is sure to line up behind it.
  ASSERT_EQ(held.wait_for(10s), std::future_status::ready);
  Client queued(server.port());
  queued.send(get("/queued"));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Polls until /queued is parked on the lock, so the page requests below are sent while both lock
  // handlers are held up.
  while (lock->waiters() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(lock->waiters(), 1u);

  // Three worker threads, two held up by the lock, and still the page comes.
  for (int i = 0; i < 5; ++i) {
    Client page(server.port());
    EXPECT_EQ(page.exchange(get("/")).body(), "page GET /");
  }
  release.set_value();
  // Once released, /slow finishes first and takes 0, and only then does /queued get the lock and
  // take 1.
  EXPECT_EQ(slow.read().body(), "slow 0");
  EXPECT_EQ(queued.read().body(), "queued 1");
}

}  // namespace
