#include "platform/http/session.hpp"

#include "platform/http/client_watch.hpp"
#include "platform/http/request_reader.hpp"
#include "platform/http/sender.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/serializer.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <exception>
#include <optional>

namespace fw::http {

namespace asio = boost::asio;

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
using Clock = std::chrono::steady_clock;

bool is_token_char(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

template <class Message>
void fill(Message& message, const Response& response, bool keep_alive) {
  for (const auto& [name, value] : response.headers) message.insert(name, value);
  message.keep_alive(keep_alive);
}

// Closing then sends a reset, not the end of the stream.
void reset(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
}

// Sends `message` whole, or only its header.
template <class Message>
asio::awaitable<boost::system::error_code> send_message(Sender& sender, Message& message,
                                                        bool header_only) {
  bhttp::serializer<false, typename Message::body_type, typename Message::fields_type> serializer(
      message);
  serializer.split(header_only);
  boost::system::error_code ec;
  while (!(header_only ? serializer.is_header_done() : serializer.is_done())) {
    std::size_t size = 0;
    std::optional<asio::awaitable<boost::system::error_code>> sending;
    serializer.next(ec, [&](boost::system::error_code&, const auto& buffers) {
      size = asio::buffer_size(buffers);
      sending.emplace(sender.send(buffers));
    });
    if (ec) co_return ec;
    if ((ec = co_await std::move(*sending))) co_return ec;
    serializer.consume(size);
  }
  co_return ec;
}

// The pieces of a streamed body after its header. HTTP/1.1 gets chunks and the last chunk
// at the end; HTTP/1.0 knows no chunks and gets the bytes, its end is the connection's.
// A body that cannot be completed ends the connection without its end: chunks stop short
// of the last one, a 1.0 reply is reset, so neither looks whole.
asio::awaitable<boost::system::error_code> write_pieces(Sender& sender, Response& response,
                                                        bool chunked) {
  boost::system::error_code ec;
  std::string piece = std::move(response.body);
  for (;;) {
    if (!piece.empty()) {
      if (chunked) {
        ec = co_await sender.send(bhttp::make_chunk(asio::buffer(piece)));
      } else {
        ec = co_await sender.send(asio::buffer(piece));
      }
      if (ec) co_return ec;
    }
    bool cut = false;
    try {
      piece = co_await response.stream->next();
    } catch (const std::exception&) {
      // The body's own failure; anything else is a crash and goes on to the error hook.
      cut = true;
    }
    if (cut) co_return asio::error::connection_aborted;
    if (piece.empty()) break;
  }
  if (chunked) ec = co_await sender.send(bhttp::make_chunk_last());
  co_return ec;
}

// Writes `response`; a HEAD request gets the same status and headers without the body.
// An error ends the connection; one that cut a reply short resets it, so that a reply
// whose end is the connection's never looks whole.
asio::awaitable<boost::system::error_code> write_response(beast::tcp_stream& stream, Sender& sender,
                                                          Response response, unsigned version,
                                                          bool keep_alive, bool head_only) {
  for (const auto& [name, value] : response.headers) {
    if (!is_valid_header(name, value)) {
      response = text("failed to parse header value", 500);
      break;
    }
  }
  boost::system::error_code ec;
  const auto status = static_cast<bhttp::status>(response.status);
  if (response.stream) {
    const bool chunked = version >= 11;
    bhttp::response<bhttp::empty_body> message(status, version);
    fill(message, response, keep_alive && chunked);
    if (chunked) message.chunked(true);
    ec = co_await send_message(sender, message, true);
    if (ec || head_only) co_return ec;
    ec = co_await write_pieces(sender, response, chunked);
    if (ec && !chunked) reset(stream);
    // Without chunks the end of the body is the end of the connection.
    if (!ec && !chunked) ec = asio::error::eof;
  } else if (head_only) {
    bhttp::response<bhttp::empty_body> message(status, version);
    fill(message, response, keep_alive);
    message.content_length(response.body.size());
    ec = co_await send_message(sender, message, false);
  } else {
    bhttp::response<bhttp::string_body> message(status, version);
    fill(message, response, keep_alive);
    message.body() = std::move(response.body);
    message.prepare_payload();
    ec = co_await send_message(sender, message, false);
  }
  // What a client that stopped reading left in the buffers goes at once.
  if (ec == asio::error::timed_out) reset(stream);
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

// How long ago a client that has sent nothing yet connected: the connection may have
// waited in the listen backlog. The kernel's time of the last data received starts at the
// handshake. A client whose bytes wait unread gets its whole time from now.
Clock::duration time_since_connect(int fd) {
  int unread = 0;
  if (::ioctl(fd, FIONREAD, &unread) != 0 || unread > 0) return {};
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return {};
  return std::chrono::milliseconds(info.tcpi_last_data_recv);
}

// The watch, when the handler started one, runs while the handler does and not a moment
// longer: it sends on the socket.
struct StopWatchAfterHandler {
  ~StopWatchAfterHandler() {
    if (request.watch) request.watch->stop();
  }
  Request& request;
};

// The connection's place, given back when the connection ends.
struct HeldPlace {
  HeldPlace(ConnectionSlots& s, std::shared_ptr<ConnectionPlace> p)
      : slots(s), place(std::move(p)) {}
  ~HeldPlace() { slots.leave(place); }
  HeldPlace(const HeldPlace&) = delete;
  HeldPlace& operator=(const HeldPlace&) = delete;
  ConnectionSlots& slots;
  std::shared_ptr<ConnectionPlace> place;
};

// Waits idle, kept alive, for the first bytes of the next request. False when the
// connection should close: the client closed or failed, the head deadline passed, or a
// new connection wanted the place.
asio::awaitable<bool> wait_for_next_request(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                            ConnectionPlace& place, Clock::time_point deadline) {
  if (!place.idle()) co_return false;
  stream.expires_at(deadline);
  auto [ec, n] = co_await stream.async_read_some(buffer.prepare(4096), tuple_awaitable);
  buffer.commit(n);
  const bool kept = place.busy();
  co_return kept && !ec;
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
  auto head_deadline = Clock::now() + context->options.head_timeout -
                       time_since_connect(stream.socket().native_handle());

  const HeldPlace held(context->slots,
                       context->slots.enter(stream.get_executor(), [&stream] { stream.cancel(); }));
  Sender sender(stream.socket(), context->options.send_timeout);
  WatchedConnection watched{stream.get_executor(), stream.socket().native_handle()};

  for (bool kept_alive = false;; kept_alive = true) {
    if (kept_alive && buffer.size() == 0 &&
        !co_await wait_for_next_request(stream, buffer, *held.place, head_deadline))
      break;
    IncomingRequest in = co_await read_request(stream, buffer, context->options, head_deadline);
    if (in.outcome == Outcome::closed) break;
    if (in.outcome == Outcome::gone) co_return;

    // (An if rather than ?: : GCC 12 miscompiles co_await inside a conditional.)
    Response response;
    if (in.outcome == Outcome::refused) {
      response = std::move(in.refusal);
    } else {
      watched.interim_replies = in.version >= 11;
      in.request.connection = &watched;
      const StopWatchAfterHandler stop{in.request};
      response = co_await context->router.handle(in.request);
    }

    if (co_await write_response(stream, sender, std::move(response), in.version, in.keep_alive,
                                in.request.method == "HEAD"))
      co_return;
    if (!in.keep_alive) {
      unread_input = in.unread_input;
      break;
    }
    head_deadline = Clock::now() + context->options.head_timeout;
  }

  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  if (unread_input) co_await drain(stream);
}

}  // namespace fw::http
