// A body framed by anything but one final chunked coding is refused and the connection
// closed: the bytes after the head are never served as a request of their own. Run
// against the real program.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "http_client.hpp"
#include "test_db.hpp"
#include "web_program.hpp"

namespace fw::test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Everything the server sends until it closes.
std::string exchange_until_closed(std::uint16_t port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(socket, asio::buffer(bytes));
  std::string all;
  boost::system::error_code ec;
  asio::read(socket, asio::dynamic_buffer(all), ec);
  return all;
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

}  // namespace
}  // namespace fw::test
