#include "platform/http/session.hpp"

#include "platform/http/text.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <array>

namespace http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

bool is_parse_error(const boost::system::error_code& ec) {
    return &ec.category() == &bhttp::make_error_code(bhttp::error::bad_target).category();
}

bool is_token_char(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

Request to_request(bhttp::request_parser<bhttp::string_body>& parser) {
    auto& head = parser.get();
    Request request;
    request.method = std::string(head.method_string());
    request.target = std::string(head.target());
    for (const auto& field : head) request.headers.emplace_back(field.name_string(), field.value());
    return request;
}

// Writes `response`; a HEAD request gets the same status and headers without the body.
asio::awaitable<boost::system::error_code> write_response(beast::tcp_stream& stream, Response response,
                                                           unsigned version, bool keep_alive, bool head_only) {
    for (const auto& [name, value] : response.headers) {
        if (!is_valid_header(name, value)) {
            response = text("failed to parse header value", 500);
            break;
        }
    }
    boost::system::error_code ec;
    if (head_only) {
        bhttp::response<bhttp::empty_body> message(static_cast<bhttp::status>(response.status), version);
        for (const auto& [name, value] : response.headers) message.insert(name, value);
        message.content_length(response.body.size());
        message.keep_alive(keep_alive);
        std::tie(ec, std::ignore) = co_await bhttp::async_write(stream, message, tuple_awaitable);
    } else {
        bhttp::response<bhttp::string_body> message(static_cast<bhttp::status>(response.status), version);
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

asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<const SessionContext> context) {
    const ServerOptions& options = context->options;
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    beast::tcp_stream stream(std::move(socket));
    // Outside the loop: bytes of a pipelined next request stay for the next turn.
    beast::flat_buffer buffer;
    bool unread_input = false;

    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(options.header_limit));
        parser.body_limit(boost::none);

        stream.expires_after(options.idle_timeout);
        auto [ec, n] = co_await bhttp::async_read_header(stream, buffer, parser, tuple_awaitable);
        if (ec == bhttp::error::end_of_stream) break;
        // The parser holds its limit against the part of the head it has not parsed yet, so
        // a head that arrives in pieces can be longer; `n` is the whole head.
        if (!ec && n > options.header_limit) ec = bhttp::error::header_limit;
        if (ec) {
            if (!is_parse_error(ec) || ec == bhttp::error::partial_message) co_return;
            unsigned status = ec == bhttp::error::header_limit ? 431 : 400;
            auto werr = co_await write_response(stream, text("Bad request: " + ec.message(), status), 11, false, false);
            if (werr) co_return;
            unread_input = true;
            break;
        }

        Request request = to_request(parser);
        auto& head = parser.get();
        bool keep_alive = head.keep_alive();
        unsigned version = head.version();

        auto length = parser.content_length();
        if (length && *length > options.body_limit) {
            request.body_state = BodyState::too_large;
        } else if (!parser.is_done()) {
            if (auto expect = head.find(bhttp::field::expect);
                expect != head.end() && iequals(expect->value(), "100-continue")) {
                bhttp::response<bhttp::empty_body> go_on(bhttp::status::continue_, version);
                auto [werr, wn] = co_await bhttp::async_write(stream, go_on, tuple_awaitable);
                if (werr) co_return;
            }
            parser.body_limit(options.body_limit);
            auto [berr, bn] = co_await bhttp::async_read(stream, buffer, parser, tuple_awaitable);
            if (berr == bhttp::error::body_limit) {
                request.body_state = BodyState::too_large;
            } else if (berr && is_parse_error(berr) && berr != bhttp::error::partial_message) {
                request.body_state = BodyState::failed;
                request.body_error = berr.message();
            } else if (berr) {
                co_return;  // the client went away mid-request
            }
        }
        if (request.body_state == BodyState::complete) {
            request.body = std::move(parser.get().body());
        } else {
            // The rest of this body is still on the wire: no further request can follow.
            keep_alive = false;
            unread_input = true;
        }

        bool head_only = request.method == "HEAD";
        Response response = co_await context->router.handle(request);

        stream.expires_after(options.idle_timeout);
        if (co_await write_response(stream, std::move(response), version, keep_alive, head_only)) co_return;
        if (!keep_alive) break;
    }

    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    if (unread_input) co_await drain(stream);
}

}  // namespace http
