// One client connection as a whole: the input is what a client sends before it closes
// its side, served by the real connection task over a socket pair with the web API's
// route table. What comes back must be a sequence of well-formed replies with nothing
// after them: exactly one per request that the server could read (a request head that
// does not parse or is longer than the limit gets its 400/431 and ends the connection), in
// order, a HEAD reply without a body, no interim reply to HTTP/1.0, nothing after the reply
// to an HTTP/1.0 request with a transfer coding, and no reply at all to a request cut short
// by the close.
// A faulty head that the close cuts short may go either way: whether the server meets the
// fault before the close depends on how the bytes arrive, which the server cannot control.
#include "platform/http/host.hpp"
#include "platform/http/server.hpp"
#include "platform/http/session.hpp"

#include "common/fuzz_check.hpp"
#include "common/routes.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/string_body.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;

constexpr std::size_t BODY_LIMIT = 2048;
constexpr std::size_t HEADER_LIMIT = 1024;

struct Expected {
  std::string method;  // empty: the head did not parse
  bool head_error = false;
  bool optional = false;         // the last one only: it may be missing
  bool host_refused = false;     // a missing, repeated or foreign Host: 400/403, then closed
  bool interim_allowed = false;  // HTTP/1.1: a 100 Continue may come before the reply
  bool cut_short = false;        // the last one only: its body never came whole, so no final reply
};

// Whether the server refuses the head for its Host, by the rules it is configured with.
bool host_refused(const bhttp::request_parser<bhttp::string_body>& p) {
  const auto& head = p.get();
  const auto [first, last] = head.equal_range(bhttp::field::host);
  const auto count = std::distance(first, last);
  if (count > 1 || (count == 0 && head.version() >= 11)) return true;
  auto host = fw::http::target_authority(head.target());
  if (!host && count == 1) host = first->value();
  return host && !fw::http::is_loopback_host(*host);
}

// A body framed by any transfer coding but one final "chunked" is refused (400, closed).
bool framing_refused(const bhttp::request_parser<bhttp::string_body>& p) {
  const auto& head = p.get();
  const auto [first, last] = head.equal_range(bhttp::field::transfer_encoding);
  if (first == last) return false;
  std::vector<std::string> codings;
  for (auto field = first; field != last; ++field)
    for (const auto coding : bhttp::token_list(field->value())) {
      std::string lower(coding);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      codings.push_back(std::move(lower));
    }
  const auto chunked = std::count(codings.begin(), codings.end(), "chunked");
  return !(chunked == 1 && codings.back() == "chunked");
}

// Puts bytes of `input` into the parser until the head (or the whole message) is read,
// a fault is found, or the bytes run out; false when they ran out first.
template <class Parser>
bool feed(Parser& p, std::string_view& input, boost::system::error_code& ec, bool head_only) {
  auto done = [&] { return head_only ? p.is_header_done() : p.is_done(); };
  while (!done()) {
    const std::size_t n = p.put(asio::buffer(input.data(), input.size()), ec);
    input.remove_prefix(n);
    if (ec && ec != bhttp::error::need_more) return true;
    ec = {};
    if (n == 0) return false;
  }
  return true;
}

// The requests in `input` as the server reads them, by the same parser and limits.
std::vector<Expected> expected_replies(std::string_view input) {
  std::vector<Expected> out;
  boost::system::error_code ec;
  while (!input.empty()) {
    bhttp::request_parser<bhttp::string_body> p;
    p.header_limit(HEADER_LIMIT);
    p.body_limit(boost::none);
    const std::string_view rest = input;
    if (!feed(p, input, ec, true)) return out;  // cut short: no reply
    if (ec) {
      // The server reads the head in pieces; without its end it may wait for more
      // instead of parsing as far as the fault.
      out.push_back({"", true, rest.find("\r\n\r\n") == std::string_view::npos});
      return out;
    }
    if (rest.size() - input.size() > HEADER_LIMIT) {
      out.push_back({"", true});
      return out;
    }
    if (host_refused(p)) {
      out.push_back({"", false, false, true});
      return out;
    }
    if (framing_refused(p)) {
      out.push_back({"", true});
      return out;
    }
    Expected e{std::string(p.get().method_string()), false};
    const unsigned version = p.get().version();
    e.interim_allowed = version >= 11;
    // HTTP/1.0 knows no transfer codings: a body framed by one is answered, then closed.
    const bool keep_alive = p.get().keep_alive() &&
                            (version >= 11 || p.get().count(bhttp::field::transfer_encoding) == 0);
    auto length = p.content_length();
    if (length && *length > BODY_LIMIT) {
      out.push_back(e);
      return out;
    }
    if (!p.is_done()) {
      p.body_limit(BODY_LIMIT);
      p.eager(true);
      if (!feed(p, input, ec, false)) {  // the client went away mid-body
        e.cut_short = true;
        out.push_back(e);
        return out;
      }
      if (ec) {
        out.push_back(e);  // body too large or unreadable: answered, then closed
        return out;
      }
    }
    out.push_back(e);
    if (!keep_alive) return out;
  }
  return out;
}

void check_replies(std::string_view output, const std::vector<Expected>& expected) {
  std::size_t replies = 0;
  while (!output.empty()) {
    bhttp::response_parser<bhttp::string_body> p;
    p.body_limit(boost::none);
    p.eager(true);
    const bool head = replies < expected.size() && expected[replies].method == "HEAD";
    if (head) p.skip(true);
    boost::system::error_code ec;
    FUZZ_CHECK(feed(p, output, ec, false));  // every reply is whole
    FUZZ_CHECK(!ec);                         // and well-formed
    const auto& reply = p.get();
    const unsigned status = reply.result_int();
    if (status == 100) {  // the go-ahead before a body, never to HTTP/1.0
      FUZZ_CHECK(replies < expected.size() && expected[replies].interim_allowed);
      continue;
    }
    FUZZ_CHECK(replies < expected.size() && !expected[replies].cut_short);
    const Expected& e = expected[replies++];
    FUZZ_CHECK(reply.has_content_length());
    for (const auto& field : reply)
      FUZZ_CHECK(fw::http::is_valid_header(field.name_string(), field.value()));
    if (e.host_refused) {
      FUZZ_CHECK(status == 400 || status == 403);
      FUZZ_CHECK(reply.body().starts_with(status == 400 ? "Bad request: " : "Forbidden: "));
      continue;
    }
    if (e.head_error) {
      FUZZ_CHECK(status == 400 || status == 431);
      FUZZ_CHECK(reply.body().starts_with("Bad request: "));
      continue;
    }
    // The route table's statuses; a 500 would mean a handler's header was unfit.
    FUZZ_CHECK(status == 200 || status == 400 || status == 405 || status == 413 || status == 415 ||
               status == 422);
    if (status != 200 && status != 405 && !head) FUZZ_CHECK(!reply.body().empty());
    if (head) FUZZ_CHECK(reply.body().empty());
  }
  const bool may_lack_last = !expected.empty() && expected.back().optional;
  const std::size_t answered = expected.size() - (!expected.empty() && expected.back().cut_short);
  FUZZ_CHECK(replies == answered || (may_lack_last && replies + 1 == expected.size()));
}

// One connection's context on `io`: its places for connections live on that executor.
std::shared_ptr<const fw::http::SessionContext> context(asio::io_context& io) {
  auto c = std::make_shared<fw::http::SessionContext>(io.get_executor(), 128);
  c->router = fuzz::api_router();
  c->options.body_limit = BODY_LIMIT;
  c->options.header_limit = HEADER_LIMIT;
  c->options.body_timeout = std::chrono::seconds(5);
  c->options.send_timeout = std::chrono::seconds(5);
  c->options.host_allowed = fw::http::is_loopback_host;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)once;
  const std::string input(reinterpret_cast<const char*>(data), size);

  int fds[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
  asio::io_context io;
  // The connection task takes a TCP socket; a local stream behaves the same for it.
  asio::ip::tcp::socket server(io);
  server.assign(asio::ip::tcp::v4(), fds[0]);
  asio::local::stream_protocol::socket client(io);
  client.assign(asio::local::stream_protocol(), fds[1]);

  asio::co_spawn(io, fw::http::serve_connection(std::move(server), context(io)),
                 [](std::exception_ptr e) {
                   if (e) {
                     try {
                       std::rethrow_exception(e);
                     } catch (const std::exception& ex) {
                       std::fprintf(stderr, "connection task threw: %s\n", ex.what());
                     }
                     std::abort();
                   }
                 });

  std::string output;
  auto talk = [&]() -> asio::awaitable<void> {
    auto [werr, wn] = co_await asio::async_write(client, asio::buffer(input),
                                                 asio::as_tuple(asio::use_awaitable));
    (void)wn;
    boost::system::error_code ignored;
    client.shutdown(asio::socket_base::shutdown_send, ignored);
    char chunk[4096];
    for (;;) {
      auto [ec, n] =
          co_await client.async_read_some(asio::buffer(chunk), asio::as_tuple(asio::use_awaitable));
      output.append(chunk, n);
      if (ec) break;
    }
    (void)werr;
  };
  asio::co_spawn(io, talk(), asio::detached);
  io.run();

  if (std::getenv("FUZZ_DEBUG")) {
    const auto expected = expected_replies(input);
    std::fprintf(stderr, "expected %zu replies; got:\n%s\n", expected.size(), output.c_str());
  }
  check_replies(output, expected_replies(input));
  return 0;
}
