#include "platform/http/sender.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <span>

namespace fw::http {

namespace asio = boost::asio;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

// Bytes written but not yet acknowledged by the client: they go down as it reads.
int unacknowledged(asio::ip::tcp::socket& socket) {
  int queued = 0;
  if (::ioctl(socket.native_handle(), SIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

}  // namespace

Sender::Sender(asio::ip::tcp::socket& socket, std::chrono::milliseconds limit)
    : socket_(socket), limit_(limit), timer_(socket.get_executor()) {
  boost::system::error_code ignored;
  socket_.non_blocking(true, ignored);
}

asio::awaitable<boost::system::error_code> Sender::send_pending() {
  std::size_t first = 0;
  while (first < pending_.size()) {
    boost::system::error_code ec;
    std::size_t n = socket_.write_some(std::span(pending_).subspan(first), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      if ((ec = co_await wait_writable())) co_return ec;
      continue;
    }
    if (ec) co_return ec;
    for (; n > 0 && n >= pending_[first].size(); ++first) n -= pending_[first].size();
    if (n > 0) pending_[first] += n;
  }
  co_return boost::system::error_code{};
}

asio::awaitable<boost::system::error_code> Sender::wait_writable() {
  using namespace asio::experimental::awaitable_operators;
  // The kernel wakes a writer only once much of its buffer has gone, which a slow reader
  // may take longer than the limit for: its progress is looked at meanwhile.
  const auto tick = std::max(limit_ / 4, std::chrono::milliseconds(1));
  auto progressed = Clock::now();
  int queued = unacknowledged(socket_);
  for (;;) {
    timer_.expires_after(tick);
    auto woke = co_await (socket_.async_wait(asio::socket_base::wait_write, tuple_awaitable) ||
                          timer_.async_wait(tuple_awaitable));
    if (woke.index() == 0) co_return std::get<0>(std::get<0>(woke));
    const int now_queued = unacknowledged(socket_);
    if (now_queued < queued) progressed = Clock::now();
    queued = now_queued;
    if (Clock::now() - progressed >= limit_) co_return asio::error::timed_out;
  }
}

}  // namespace fw::http
