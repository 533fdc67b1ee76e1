#pragma once

// One connection's task (used by Server; not needed by handlers).

#include "platform/http/connection_slots.hpp"
#include "platform/http/router.hpp"
#include "platform/http/server.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace fw::http {

struct SessionContext {
  SessionContext(boost::asio::any_io_executor executor, std::size_t cap) : slots(executor, cap) {}
  mutable ConnectionSlots slots;  // shared by all connections, thread-safe
  Router router;
  ServerOptions options;
  ErrorHook on_error;
};

// Serves requests on `socket` until the client closes, asks to close, goes idle
// for too long or fails. Exceptions from handlers propagate to the caller.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                       std::shared_ptr<const SessionContext> context);

// Whether a handler's header could go on the wire as it is (a token name; a value
// without control characters other than tab, and without DEL).
bool is_valid_header(std::string_view name, std::string_view value);

}  // namespace fw::http
