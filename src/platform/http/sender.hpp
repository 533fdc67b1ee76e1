#pragma once

// Sends a connection's reply bytes (used by the connection task). What the socket takes
// at once goes at once, with no timer armed and no wait; only when it takes no more does
// the send wait, and it ends with `boost::asio::error::timed_out` once the client has taken no
// byte for the limit: a client that reads, however slowly, keeps its reply.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <vector>

namespace fw::http {

class Sender {
 public:
  // Puts `socket` in non-blocking mode for good; the connection's reads are asynchronous
  // and do not mind.
  Sender(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds limit);

  // Sends all of `buffers` (a buffer sequence whose bytes live until the send ends).
  template <class Buffers>
  boost::asio::awaitable<boost::system::error_code> send(const Buffers& buffers) {
    pending_.clear();
    for (auto at = boost::asio::buffer_sequence_begin(buffers); at != boost::asio::buffer_sequence_end(buffers);
         ++at) {
      const boost::asio::const_buffer buffer = *at;
      if (buffer.size() > 0) pending_.push_back(buffer);
    }
    return send_pending();
  }

 private:
  boost::asio::awaitable<boost::system::error_code> send_pending();
  // Until the socket takes bytes again, or the client has taken none for the limit.
  boost::asio::awaitable<boost::system::error_code> wait_writable();

  boost::asio::ip::tcp::socket& socket_;
  std::chrono::milliseconds limit_;
  std::vector<boost::asio::const_buffer> pending_;  // kept across sends: no allocation per reply
  boost::asio::steady_timer timer_;                 // armed only while a send waits
};

}  // namespace fw::http
