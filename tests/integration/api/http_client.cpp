#include "http_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace fw::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// Returns the first header with that name. The argument must already be lower case, because names
// are stored lowered.
std::optional<std::string> HttpReply::header(const std::string& lower_name) const {
  for (const auto& [k, v] : headers)
    if (k == lower_name) return v;
  return std::nullopt;
}

namespace {

HttpReply read_reply(tcp::socket& socket, bool head) {
  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::string_body> parser;
  // Lifts Beast's default body limit so that large replies, such as results of thousands of rows,
  // are read whole instead of failing.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  // A reply to HEAD carries a Content-Length but no body, so the parser must skip the body or it
  // would wait for bytes that never come.
  parser.skip(head);
  beast::http::read(socket, buffer, parser);
  const auto& res = parser.get();

  HttpReply reply;
  reply.status = res.result_int();
  for (const auto& field : res) {
    std::string name(field.name_string());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    reply.headers.emplace_back(std::move(name), std::string(field.value()));
  }
  reply.body = res.body();
  beast::error_code ec;
  // Shutdown errors go into `ec` and are ignored; the server may already have closed its side.
  socket.shutdown(tcp::socket::shutdown_both, ec);
  return reply;
}

}  // namespace

HttpReply http_request(std::uint16_t port, const HttpRequest& request) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));

  beast::http::request<beast::http::string_body> req;
  req.method_string(request.method);
  req.target(request.target);
  req.version(11);
  // Host and Connection are set before the caller's headers, so a caller header of the same name
  // replaces them with req.set. This is how a test sends a foreign Host.
  req.set(beast::http::field::host, "127.0.0.1");
  req.set(beast::http::field::connection, "close");
  for (const auto& [k, v] : request.headers) req.set(k, v);
  if (request.body) {
    req.body() = *request.body;
    // prepare_payload sets Content-Length from the body; a request without a body sends no length.
    req.prepare_payload();
  }
  beast::http::write(socket, req);
  return read_reply(socket, request.method == "HEAD");
}

HttpReply http_raw(std::uint16_t port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  // asio::write loops until every byte is written or throws.
  asio::write(socket, asio::buffer(bytes));
  return read_reply(socket, false);
}

HttpReply http_get(std::uint16_t port, const std::string& target) {
  return http_request(port, {"GET", target, {}, std::nullopt});
}

HttpReply http_post_json(std::uint16_t port, const std::string& target, const std::string& body) {
  return http_request(port, {"POST", target, {{"Content-Type", "application/json"}}, body});
}

std::uint16_t free_port() {
  asio::io_context io;
  // Binding to port 0 lets the system pick a free port. The acceptor closes on return, so the port
  // can be taken again before the caller uses it.
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

bool wait_for_port(std::uint16_t port, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Tries to connect every 20 ms with a new socket each time, until a connect succeeds or the
  // deadline passes.
  while (std::chrono::steady_clock::now() < deadline) {
    asio::io_context io;
    tcp::socket socket(io);
    beast::error_code ec;
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (!ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace fw::test
