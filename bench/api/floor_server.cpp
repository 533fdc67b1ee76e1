/*
 * Serves one fixed body to every HTTP request. The constructor stores the body and content type,
 * spawns the accept coroutine and runs the io_context on one thread per hardware thread. Each
 * accepted socket gets its own serve coroutine, which answers requests from the stored string
 * until a read or write fails or the client asks not to keep the connection alive.
 */
#include "floor_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <thread>
#include <vector>

namespace bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);
}

struct FloorServer::Impl {
  std::string body, content_type;
  asio::io_context io;
  // Port 0 lets the system pick a free loopback port, which port() reads back.
  tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
  std::vector<std::thread> threads;

  asio::awaitable<void> serve(tcp::socket socket) {
    socket.set_option(tcp::no_delay(true));
    beast::flat_buffer buffer;
    for (;;) {
      bhttp::request<bhttp::empty_body> request;
      auto [ec, n] = co_await bhttp::async_read(socket, buffer, request, as_tuple);
      if (ec) co_return;
      bhttp::response<bhttp::span_body<const char>> reply(bhttp::status::ok, request.version());
      reply.set(bhttp::field::content_type, content_type);
      // The span points into `body`, so every reply writes the stored bytes without copying them.
      reply.body() = {body.data(), body.size()};
      reply.prepare_payload();
      reply.keep_alive(request.keep_alive());
      auto [werr, wn] = co_await bhttp::async_write(socket, reply, as_tuple);
      if (werr || !request.keep_alive()) co_return;
    }
  }

  asio::awaitable<void> accept() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(as_tuple);
      if (ec) co_return;
      asio::co_spawn(io, serve(std::move(socket)), asio::detached);
    }
  }
};

FloorServer::FloorServer(std::string body, std::string content_type)
    : impl_(std::make_unique<Impl>()) {
  impl_->body = std::move(body);
  impl_->content_type = std::move(content_type);
  asio::co_spawn(impl_->io, impl_->accept(), asio::detached);
  // hardware_concurrency may return 0; max keeps at least one thread.
  const unsigned n = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < n; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
}

FloorServer::~FloorServer() {
  // Stopping first is needed: the accept loop keeps run() busy, so joining without stop would wait
  // forever.
  impl_->io.stop();
  for (auto& t : impl_->threads) t.join();
}

std::uint16_t FloorServer::port() const { return impl_->acceptor.local_endpoint().port(); }

}  // namespace bench
