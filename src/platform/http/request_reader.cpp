#include "platform/http/request_reader.hpp"

#include "platform/http/host.hpp"
#include "platform/http/text.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <vector>

namespace fw::http {

namespace asio = boost::asio;

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
using Parser = bhttp::request_parser<bhttp::string_body>;

bool is_parse_error(const boost::system::error_code& ec) {
  return &ec.category() == &bhttp::make_error_code(bhttp::error::bad_target).category();
}

Request to_request(const Parser& parser) {
  const auto& head = parser.get();
  Request request;
  request.method = std::string(head.method_string());
  request.target = std::string(head.target());
  for (const auto& field : head) request.headers.emplace_back(field.name_string(), field.value());
  return request;
}

// The refusal of a head whose Host is missing, repeated or not one the server answers.
std::optional<Response> check_host(const Parser& parser, const ServerOptions& options) {
  const auto& head = parser.get();
  const auto [first, last] = head.equal_range(bhttp::field::host);
  const auto count = std::distance(first, last);
  if (count > 1) return text("Bad request: more than one Host header", 400);
  if (count == 0 && head.version() >= 11) return text("Bad request: no Host header", 400);
  if (!options.host_allowed) return std::nullopt;
  // An absolute-form target names the host itself, in place of the header.
  std::optional<std::string_view> host = target_authority(head.target());
  if (!host && count == 1) host = first->value();
  if (host && !options.host_allowed(*host))
    return text("Forbidden: this server answers only requests for 127.0.0.1, localhost or [::1]",
                403);
  return std::nullopt;
}

// The refusal of a body framed by a transfer coding other than one final "chunked": the
// parser would take it as no body at all and read the bytes after the head as the next
// request, where a proxy in front may have read them as this one's body.
std::optional<Response> check_framing(const Parser& parser) {
  const auto& head = parser.get();
  const auto [first, last] = head.equal_range(bhttp::field::transfer_encoding);
  if (first == last) return std::nullopt;
  std::vector<std::string_view> codings;
  for (auto field = first; field != last; ++field)
    for (std::string_view coding : bhttp::token_list(field->value())) codings.push_back(coding);
  const auto chunked = std::count_if(codings.begin(), codings.end(),
                                     [](std::string_view c) { return iequals(c, "chunked"); });
  if (chunked == 1 && iequals(codings.back(), "chunked")) return std::nullopt;
  return text("Bad request: the body must be framed by a final chunked Transfer-Encoding", 400);
}

IncomingRequest refuse(Response reply, bool unread_input) {
  IncomingRequest in;
  in.outcome = IncomingRequest::Outcome::refused;
  in.refusal = std::move(reply);
  in.unread_input = unread_input;
  return in;
}

}  // namespace

asio::awaitable<IncomingRequest> read_request(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                              const ServerOptions& options,
                                              std::chrono::steady_clock::time_point head_deadline) {
  IncomingRequest in;
  Parser parser;
  parser.header_limit(static_cast<std::uint32_t>(options.header_limit));
  parser.body_limit(boost::none);

  stream.expires_at(head_deadline);
  auto [ec, n] = co_await bhttp::async_read_header(stream, buffer, parser, tuple_awaitable);
  if (ec == bhttp::error::end_of_stream) {
    in.outcome = IncomingRequest::Outcome::closed;
    co_return in;
  }
  // The parser holds its limit against the part of the head it has not parsed yet, so a
  // head that arrives in pieces can be longer; `n` is the whole head.
  if (!ec && n > options.header_limit) ec = bhttp::error::header_limit;
  if (ec) {
    if (!is_parse_error(ec) || ec == bhttp::error::partial_message) co_return in;  // gone
    const unsigned status = ec == bhttp::error::header_limit ? 431 : 400;
    co_return refuse(text("Bad request: " + ec.message(), status), true);
  }
  if (auto refusal = check_host(parser, options))
    co_return refuse(std::move(*refusal), !parser.is_done());
  if (auto refusal = check_framing(parser)) co_return refuse(std::move(*refusal), true);

  in.request = to_request(parser);
  auto& head = parser.get();
  in.keep_alive = head.keep_alive();
  in.version = head.version();

  Request& request = in.request;
  const auto length = parser.content_length();
  if (length && *length > options.body_limit) {
    request.body_state = BodyState::too_large;
  } else if (!parser.is_done()) {
    // HTTP/1.0 has no interim replies: there the expectation is not met, only ignored.
    if (auto expect = head.find(bhttp::field::expect);
        in.version >= 11 && expect != head.end() && iequals(expect->value(), "100-continue")) {
      bhttp::response<bhttp::empty_body> go_on(bhttp::status::continue_, in.version);
      stream.expires_after(options.send_timeout);
      auto [werr, wn] = co_await bhttp::async_write(stream, go_on, tuple_awaitable);
      if (werr) co_return IncomingRequest{};  // gone
    }
    parser.body_limit(options.body_limit);
    // The limit is on progress: a body that keeps coming, however slowly, is read whole.
    boost::system::error_code berr;
    while (!berr && !parser.is_done()) {
      stream.expires_after(options.body_timeout);
      std::tie(berr, std::ignore) =
          co_await bhttp::async_read_some(stream, buffer, parser, tuple_awaitable);
    }
    if (berr == bhttp::error::body_limit) {
      request.body_state = BodyState::too_large;
    } else if (berr && is_parse_error(berr) && berr != bhttp::error::partial_message) {
      request.body_state = BodyState::failed;
      request.body_error = berr.message();
    } else if (berr) {
      co_return IncomingRequest{};  // the client went away mid-request, or stalled
    }
  }
  if (request.body_state == BodyState::complete) {
    request.body = std::move(parser.get().body());
  } else {
    // The rest of this body is still on the wire: no further request can follow.
    in.keep_alive = false;
    in.unread_input = true;
  }
  // HTTP/1.0 knows no transfer codings, so where this body ends cannot be trusted: the
  // request is answered and the connection closed.
  if (in.version < 11 && head.count(bhttp::field::transfer_encoding) > 0) {
    in.keep_alive = false;
    in.unread_input = true;
  }
  in.outcome = IncomingRequest::Outcome::request;
  co_return in;
}

}  // namespace fw::http
