#pragma once

// Runs coroutines and a real server for the HTTP tests.

#include "platform/http/server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace http_test {

using tcp = boost::asio::ip::tcp;

// Runs one awaitable to completion on a private io_context.
template <typename T>
T run_sync(boost::asio::awaitable<T> task) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
  io.run();
  return future.get();
}

inline fw::http::Request request(std::string method, std::string target) {
  fw::http::Request r;
  r.method = std::move(method);
  r.target = std::move(target);
  return r;
}

// A server on 127.0.0.1 at a port the system picks, served by a few threads.
class LiveServer {
 public:
  explicit LiveServer(fw::http::Router router, fw::http::ServerOptions options = {},
                      fw::http::ErrorHook hook = {})
      : work_(boost::asio::make_work_guard(io_)),
        server_(io_.get_executor(), "127.0.0.1", 0, std::move(router), options) {
    if (hook) server_.set_error_hook(std::move(hook));
    boost::asio::co_spawn(io_, server_.run(), boost::asio::detached);
    for (int i = 0; i < 3; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  ~LiveServer() {
    io_.stop();
    for (auto& t : threads_) t.join();
  }
  std::uint16_t port() const { return server_.local_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  fw::http::Server server_;
  std::vector<std::thread> threads_;
};

// A blocking client connection.
class Client {
 public:
  explicit Client(std::uint16_t port) : socket_(io_) {
    socket_.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  }
  void send(const std::string& bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }
  // Reads one reply; `head` when it answers a HEAD request (no body follows).
  boost::beast::http::response<boost::beast::http::string_body> read(bool head = false) {
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    parser.body_limit(boost::none);
    parser.skip(head);
    boost::beast::http::read(socket_, buffer_, parser);
    return parser.release();
  }
  boost::beast::http::response<boost::beast::http::string_body> exchange(const std::string& bytes, bool head = false) {
    send(bytes);
    return read(head);
  }
  // True when the server has closed its side (reads end of stream).
  bool closed_by_server() {
    boost::system::error_code ec;
    char c;
    if (buffer_.size() > 0) return false;
    socket_.read_some(boost::asio::buffer(&c, 1), ec);
    return ec == boost::asio::error::eof;
  }
  // One reply, or nothing when none came whole within `limit`.
  std::optional<boost::beast::http::response<boost::beast::http::string_body>> read_within(std::chrono::milliseconds limit) {
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    parser.body_limit(boost::none);
    std::optional<boost::system::error_code> result;
    boost::beast::http::async_read(socket_, buffer_, parser,
                      [&](boost::system::error_code ec, std::size_t) { result = ec; });
    run_within(limit, result);
    if (!result || *result) return std::nullopt;
    return parser.release();
  }
  // Whether the server ended the connection (closed or reset it) within `limit`; what it
  // sends meanwhile is read and dropped.
  bool ended_within(std::chrono::milliseconds limit) {
    std::optional<boost::system::error_code> result;
    auto drop = [this, &result]() -> boost::asio::awaitable<void> {
      std::array<char, 65536> junk;
      for (;;) {
        auto [ec, n] = co_await socket_.async_read_some(boost::asio::buffer(junk),
                                                        boost::asio::as_tuple(boost::asio::use_awaitable));
        if (ec) {
          result = ec;
          co_return;
        }
      }
    };
    boost::asio::co_spawn(io_, drop(), boost::asio::detached);
    run_within(limit, result);
    return result.has_value() && *result != boost::asio::error::operation_aborted;
  }
  tcp::socket& socket() { return socket_; }

 private:
  boost::asio::io_context io_;
  // Runs the pending read until it has a `result` or `limit` passed; then it is cancelled.
  void run_within(std::chrono::milliseconds limit,
                  const std::optional<boost::system::error_code>& result) {
    io_.restart();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!result && std::chrono::steady_clock::now() < deadline) io_.run_one_until(deadline);
    socket_.cancel();
    io_.restart();
    io_.run();
  }

  tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

inline std::string get(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

inline std::string post_json(const std::string& target, const std::string& body,
                             const std::string& content_type = "application/json") {
  std::string head = "POST " + target + " HTTP/1.1\r\nHost: t\r\n";
  if (!content_type.empty()) head += "Content-Type: " + content_type + "\r\n";
  return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace http_test
