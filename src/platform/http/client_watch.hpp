#pragma once

// Watches a client's connection while its request is handled, to tell when the client
// has left: its connection was reset, or it closed it fully. A client that only closed
// its sending side after the request (a half-close) is still there and reads its reply;
// the two look the same until something is sent, so the watch then sends an interim
// "100 Continue", which a client still reading skips and a closed socket answers with a
// reset. HTTP/1.0 has no interim replies: there a half-close never counts as leaving.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace fw::http {

// What a watch needs of the connection a request came on (kept by the connection task).
struct WatchedConnection {
  boost::asio::any_io_executor executor;  // the connection's own strand
  int socket = -1;
  bool interim_replies = false;  // the request in hand is HTTP/1.1, which may get a 1xx
};

class ClientWatch : public std::enable_shared_from_this<ClientWatch> {
 public:
  // How often the socket is looked at.
  static constexpr std::chrono::milliseconds TICK{100};
  // A half-closed client is asked only once its request has run this long: a quick reply
  // answers it anyway, and a client reading only the first status line never sees one.
  static constexpr int PROBE_AFTER_TICKS = 5;

  // `start`, `stop` and `on_gone` are called on the connection's strand, and the hooks
  // run on it.
  explicit ClientWatch(const WatchedConnection& connection);

  void start();
  // The reply is about to be written: nothing more is sent, no hook runs again.
  void stop();

  // From any thread.
  bool gone() const { return gone_.load(std::memory_order_relaxed); }
  // Stopped once the client is found gone, on the connection's strand: for waits that
  // end when it goes.
  std::stop_token left() const { return left_.get_token(); }
  // Looks at once, between ticks, for work about to start. With `ask`, a client that
  // stopped sending is asked now: for a request that waited, whose client may have left
  // meanwhile, work done for nobody costs more than an interim reply.
  bool gone_now(bool ask);
  // `hook` runs at every look once the client is gone, until `stop`, so that work
  // which started after a first attempt to end it is ended too.
  void on_gone(std::function<void()> hook);
  // Ticks so far (for diagnostics and tests).
  int looks() const { return looks_; }

 private:
  void look(bool may_ask);
  void leave();

  int socket_;
  bool may_probe_;
  int looks_ = 0;
  bool stopped_ = false;
  std::atomic<bool> gone_{false};
  std::stop_source left_;
  boost::asio::steady_timer timer_;
  std::vector<std::function<void()>> hooks_;
};

}  // namespace fw::http
