#include "platform/http/client_watch.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string_view>

namespace fw::http {

namespace {

constexpr int ANSWER_WAIT_MS = 20;

}  // namespace

ClientWatch::ClientWatch(const WatchedConnection& connection)
    : socket_(connection.socket),
      may_probe_(connection.interim_replies),
      timer_(connection.executor) {}

void ClientWatch::start() {
  timer_.expires_after(TICK);
  timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
    if (ec || self->stopped_) return;
    ++self->looks_;
    self->look(self->looks_ >= PROBE_AFTER_TICKS);
    if (self->gone())
      for (const auto& hook : self->hooks_) hook();
    self->start();
  });
}

void ClientWatch::stop() {
  stopped_ = true;
  timer_.cancel();
}

void ClientWatch::on_gone(std::function<void()> hook) { hooks_.push_back(std::move(hook)); }

bool ClientWatch::gone_now(bool ask) {
  if (stopped_) return gone();
  const bool asked = may_probe_ && ask;
  look(ask);
  if (asked && !may_probe_ && !gone()) {
    // A client that has gone answers the probe with a reset, which may take a moment to
    // come back; one still there sends nothing, and costs the work this short wait.
    pollfd fd{socket_, 0, 0};
    if (::poll(&fd, 1, ANSWER_WAIT_MS) > 0 && (fd.revents & (POLLERR | POLLHUP | POLLNVAL)))
      leave();
  }
  return gone();
}

void ClientWatch::leave() {
  gone_ = true;
  left_.request_stop();
}

void ClientWatch::look(bool may_ask) {
  if (gone()) return;
  // Bytes to read are a pipelined next request, not a sign of leaving; POLLRDHUP tells
  // the end of the client's sending even behind such bytes.
  pollfd fd{socket_, POLLIN | POLLRDHUP | POLLOUT, 0};
  if (::poll(&fd, 1, 0) <= 0) return;
  if (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
    leave();
  } else if ((fd.revents & POLLRDHUP) && (fd.revents & POLLOUT) && may_probe_ && may_ask) {
    // Writable means room for far more than these bytes, so they go whole; no reply is
    // being written while the handler runs.
    constexpr std::string_view PROBE = "HTTP/1.1 100 Continue\r\n\r\n";
    const auto sent = ::send(socket_, PROBE.data(), PROBE.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) leave();
    may_probe_ = sent < 0 && !gone();
  }
}

}  // namespace fw::http
