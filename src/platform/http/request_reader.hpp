#pragma once

// Reads one request off a connection (used by the connection task): the head within its
// limit, the Host check, then the body within its limit. Faults of the client come back
// as values, never as exceptions.

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"
#include "platform/http/server.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <chrono>

namespace fw::http {

struct IncomingRequest {
  enum class Outcome {
    request,  // `request` is ready for the router
    refused,  // answer `refusal`, then close: the head was faulty or its Host refused
    closed,   // the client closed between requests
    gone,     // the client went away part-way, or the connection failed
  };
  Outcome outcome = Outcome::gone;
  Request request;
  Response refusal;
  unsigned version = 11;
  bool keep_alive = false;
  // Bytes of this request are still on the wire: read them before closing, so the
  // close does not reset the connection before the client has read the reply.
  bool unread_input = false;
};

// `buffer` lives across requests: bytes of a pipelined next request stay in it. The
// head must be complete by `head_deadline`, else the client is taken as gone.
boost::asio::awaitable<IncomingRequest> read_request(boost::beast::tcp_stream& stream,
                                              boost::beast::flat_buffer& buffer,
                                              const ServerOptions& options,
                                              std::chrono::steady_clock::time_point head_deadline);

}  // namespace fw::http
