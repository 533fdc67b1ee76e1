#include "platform/http/server.hpp"

#include "platform/http/session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <iostream>

namespace fw::http {

namespace asio = boost::asio;

namespace {

// Half the soft descriptor limit: the rest stays for the listener, the database
// connections of the handlers and whatever else the process opens.
std::size_t connection_cap(std::size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::max<std::size_t>(wanted, 1);
  return std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(limit.rlim_cur / 2, 1));
}

}  // namespace

struct Server::Shared : SessionContext {
  Shared(asio::any_io_executor executor, std::size_t cap) : SessionContext(executor, cap) {}
};

Server::Server(asio::any_io_executor executor, const std::string& address, std::uint16_t port,
               Router router, ServerOptions options)
    : executor_(executor),
      acceptor_(executor),
      shared_(std::make_shared<Shared>(executor, connection_cap(options.max_connections))) {
  shared_->router = std::move(router);
  shared_->options = std::move(options);
  shared_->on_error = [](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      std::cerr << "http: connection task failed: " << ex.what() << std::endl;
    } catch (...) {
      std::cerr << "http: connection task failed" << std::endl;
    }
  };
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address), port);
  acceptor_.open(endpoint.protocol());
  // Lets a restarted server take its port while old connections linger in
  // TIME_WAIT; a port someone listens on still fails.
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
}

Server::~Server() = default;

asio::ip::tcp::endpoint Server::local_endpoint() const { return acceptor_.local_endpoint(); }

void Server::set_error_hook(ErrorHook hook) { shared_->on_error = std::move(hook); }

asio::awaitable<void> Server::run() {
  std::shared_ptr<Shared> shared = shared_;
  constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
  for (;;) {
    // Each connection gets its own strand: its task and its timers never run
    // at the same time on two threads.
    auto strand = asio::make_strand(executor_);
    auto [ec, socket] =
        co_await acceptor_.async_accept(asio::any_io_executor(strand), tuple_awaitable);
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
    if (ec) {
      asio::steady_timer pause(executor_, std::chrono::milliseconds(50));
      co_await pause.async_wait(tuple_awaitable);
      continue;
    }
    // At the cap this one connection waits here, accepted but not yet read, until an
    // idle one gives its place up or another ends; the rest wait in the listen backlog.
    co_await shared->slots.take();
    auto executor = socket.get_executor();
    asio::co_spawn(executor, serve_connection(std::move(socket), shared),
                   [shared](std::exception_ptr e) {
                     shared->slots.release();
                     if (e && shared->on_error) shared->on_error(e);
                   });
  }
}

}  // namespace fw::http
