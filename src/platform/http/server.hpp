#pragma once

// HTTP/1.1 server: an accept loop and one task per connection, which reads
// requests (keep-alive honoured), routes them and writes the replies. A connection
// that fails, or whose client goes away, ends only its own task.

#include "platform/http/router.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fw::http {

struct ServerOptions {
  // Largest request body read; a longer one reaches the handler as
  // BodyState::too_large (the JSON extractor answers 413).
  std::size_t body_limit = 10 * 1024 * 1024;
  // Largest request head (request line and headers).
  std::size_t header_limit = 64 * 1024;
  // A connection must send the whole head of a request within this long of connecting,
  // or of the end of its previous reply; otherwise it is closed. Idle keep-alive time
  // counts too.
  std::chrono::milliseconds head_timeout{10000};
  // A request body of which no byte comes for this long closes its connection.
  std::chrono::milliseconds body_timeout{10000};
  // A reply of which the client takes no byte for this long closes its connection; one
  // that reads, however slowly, gets all of it.
  std::chrono::milliseconds send_timeout{60000};
  // The most client connections held at once; more wait in the listen backlog, so a
  // flood of connections never uses up the process's file descriptors. Lowered to
  // half the descriptor limit when that is smaller. A kept-alive connection idle between
  // requests gives its place up as soon as a new connection waits for one.
  std::size_t max_connections = 128;
  // The Host a request must name (the authority of an absolute-form target counts as
  // its Host); others are refused with 403 before anything runs. Empty: any Host. An
  // HTTP/1.1 request without Host, or any with two, is refused with 400 either way.
  std::function<bool(std::string_view host)> host_allowed;
};

// Receives an exception that escaped a connection's task (a handler that threw
// something other than a Rejection). That connection is closed; others go on.
using ErrorHook = std::function<void(std::exception_ptr)>;

class Server {
 public:
  // Binds and listens on `address`:`port` at once (port 0: the system picks one).
  // A failure throws boost::system::system_error.
  Server(boost::asio::any_io_executor executor, const std::string& address, std::uint16_t port,
         Router router, ServerOptions options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  boost::asio::ip::tcp::endpoint local_endpoint() const;

  // Replaces the default hook, which writes the exception's text to stderr.
  // Set it before `run`.
  void set_error_hook(ErrorHook hook);

  // The accept loop: serves until the process ends. While `max_connections` are open
  // it accepts one more, which waits for a place, and no others. Accept errors (out of file
  // descriptors, ...) pause it briefly, they never end it.
  boost::asio::awaitable<void> run();

 private:
  struct Shared;
  boost::asio::any_io_executor executor_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace fw::http
