#include "platform/http/server.hpp"

#include "platform/http/session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <iostream>

namespace http {

struct Server::Shared : SessionContext {};

Server::Server(asio::any_io_executor executor, const std::string& address, std::uint16_t port, Router router,
               ServerOptions options)
    : executor_(executor), acceptor_(executor), shared_(std::make_shared<Shared>()) {
    shared_->router = std::move(router);
    shared_->options = options;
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
    std::shared_ptr<const SessionContext> context = shared_;
    for (;;) {
        // Each connection gets its own strand: its task and its timers never run
        // at the same time on two threads.
        auto strand = asio::make_strand(executor_);
        auto [ec, socket] =
            co_await acceptor_.async_accept(asio::any_io_executor(strand), asio::as_tuple(asio::use_awaitable));
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
        if (ec) {
            asio::steady_timer pause(executor_, std::chrono::milliseconds(50));
            co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
            continue;
        }
        auto executor = socket.get_executor();
        asio::co_spawn(executor, serve_connection(std::move(socket), context), [context](std::exception_ptr e) {
            if (e && context->on_error) context->on_error(e);
        });
    }
}

}  // namespace http
