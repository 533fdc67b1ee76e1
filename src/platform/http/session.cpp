#include "platform/http/session.hpp"

#include "platform/http/request_reader.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <array>

namespace http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

bool is_token_char(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Writes `response`; a HEAD request gets the same status and headers without the body.
asio::awaitable<boost::system::error_code> write_response(beast::tcp_stream& stream,
                                                          Response response, unsigned version,
                                                          bool keep_alive, bool head_only) {
  for (const auto& [name, value] : response.headers) {
    if (!is_valid_header(name, value)) {
      response = text("failed to parse header value", 500);
      break;
    }
  }
  boost::system::error_code ec;
  if (head_only) {
    bhttp::response<bhttp::empty_body> message(static_cast<bhttp::status>(response.status),
                                               version);
    for (const auto& [name, value] : response.headers) message.insert(name, value);
    message.content_length(response.body.size());
    message.keep_alive(keep_alive);
    std::tie(ec, std::ignore) = co_await bhttp::async_write(stream, message, tuple_awaitable);
  } else {
    bhttp::response<bhttp::string_body> message(static_cast<bhttp::status>(response.status),
                                                version);
    for (const auto& [name, value] : response.headers) message.insert(name, value);
    message.body() = std::move(response.body);
    message.prepare_payload();
    message.keep_alive(keep_alive);
    std::tie(ec, std::ignore) = co_await bhttp::async_write(stream, message, tuple_awaitable);
  }
  co_return ec;
}

// Reads what the client still sends until it closes or a short time passes, so
// closing with unread data does not reset the connection before the client has
// read the reply.
asio::awaitable<void> drain(beast::tcp_stream& stream) {
  stream.expires_after(std::chrono::seconds(2));
  std::array<char, 16384> junk;
  for (;;) {
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(junk), tuple_awaitable);
    if (ec) break;
  }
}

}  // namespace

bool is_valid_header(std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!is_token_char(c)) return false;
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

asio::awaitable<void> serve_connection(tcp::socket socket,
                                       std::shared_ptr<const SessionContext> context) {
  using Outcome = IncomingRequest::Outcome;
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;  // outside the loop: bytes of a pipelined next request stay
  bool unread_input = false;

  for (;;) {
    IncomingRequest in = co_await read_request(stream, buffer, context->options);
    if (in.outcome == Outcome::closed) break;
    if (in.outcome == Outcome::gone) co_return;

    // (An if rather than ?: : GCC 12 miscompiles co_await inside a conditional.)
    Response response;
    if (in.outcome == Outcome::refused) {
      response = std::move(in.refusal);
    } else {
      in.request.client_socket = stream.socket().native_handle();
      response = co_await context->router.handle(in.request);
      in.request.client_socket = -1;
    }

    stream.expires_after(context->options.idle_timeout);
    if (co_await write_response(stream, std::move(response), in.version, in.keep_alive,
                                in.request.method == "HEAD"))
      co_return;
    if (!in.keep_alive) {
      unread_input = in.unread_input;
      break;
    }
  }

  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  if (unread_input) co_await drain(stream);
}

}  // namespace http
