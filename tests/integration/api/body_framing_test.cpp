// A body framed by anything but one final chunked coding is refused and the connection
// closed: the bytes after the head are never served as a request of their own. HTTP/1.0
// knows neither interim replies nor chunks. Run against the real program.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>

#include "http_client.hpp"
#include "test_db.hpp"
#include "web_program.hpp"

namespace fw::test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// What ends a reply that the connection was not closed after.
constexpr const char* STILL_OPEN = "\n[still open]";

// Everything the server sends until it closes, with STILL_OPEN after it when it has not
// closed within a few seconds.
std::string exchange_until_closed(std::uint16_t port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(socket, asio::buffer(bytes));
  std::string all;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{socket.native_handle(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
      return all + STILL_OPEN;
    char piece[4096];
    const ssize_t n = ::recv(socket.native_handle(), piece, sizeof piece, 0);
    if (n <= 0) return all;
    all.append(piece, static_cast<std::size_t>(n));
  }
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(BodyFraming, OnlyAFinalChunkedCodingFramesABody) {
  FW_REQUIRE_DB();
  WebProgram program;
  // What a proxy in front might have passed on as this request's body.
  const std::string smuggled = "GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const char* refused[] = {
      "Transfer-Encoding: identity\r\n",
      "Transfer-Encoding: gzip\r\n",
      "Transfer-Encoding: chunked, identity\r\n",
      "Transfer-Encoding: chunked, chunked\r\n",
      "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n",
  };
  for (const char* framing : refused) {
    SCOPED_TRACE(framing);
    const std::string all = exchange_until_closed(
        program.port(), std::string("POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
                            "Content-Type: application/json\r\n" + framing + "\r\n" + smuggled);
    EXPECT_TRUE(all.starts_with("HTTP/1.1 400 ")) << all;
    EXPECT_EQ(count(all, "HTTP/1.1 "), 1u) << all;
  }

  const std::string body = R"({"sql":"select 1 as one"})";
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size());
  const std::string all =
      exchange_until_closed(program.port(),
                            "POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n");
  EXPECT_TRUE(all.starts_with("HTTP/1.1 200 ")) << all;
}

TEST(BodyFraming, HttpOneZeroGetsNoInterimReplyAndNoTrustedChunks) {
  FW_REQUIRE_DB();
  WebProgram program;
  const std::string body = R"({"sql":"select 1 as one"})";
  const std::string head =
      "POST /api/query HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size());
  struct Case {
    const char* what;
    std::string request;
  };
  const Case cases[] = {
      {"an expectation of 100-continue is ignored",
       head + "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body},
      // Though it asks to be kept alive, and another request follows.
      {"a chunked body is answered and the connection closed",
       head + "Connection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" +
           body + "\r\n0\r\n\r\nGET /api/info HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string all = exchange_until_closed(program.port(), c.request);
    EXPECT_TRUE(all.starts_with("HTTP/1.0 200 ")) << all;
    EXPECT_EQ(count(all, "HTTP/1."), 1u) << all;
    EXPECT_NE(all.find(R"({"results":[{"columns":["one"],"rows":[["1"]]}]})"), std::string::npos)
        << all;
    EXPECT_FALSE(all.ends_with(STILL_OPEN)) << all;
  }
}

}  // namespace
}  // namespace fw::test
