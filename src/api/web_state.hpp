#pragma once
// The state every API handler shares: the App and the start-up configuration, each
// behind its own first-come-first-served async lock, and the executors that run the
// blocking database calls so the I/O threads never wait on them.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/app.hpp"
#include "app/cancellation.hpp"
#include "platform/http/request.hpp"
#include "platform/http/response.hpp"
#include "platform/runtime/async_lock.hpp"

namespace fw::runtime {
class Runtime;
}

namespace fw::api {

// Reply bodies made from the catalog alone. The catalog changes only when a connect
// loads one, so they are made then, under the app lock, and read under it.
struct CatalogReplies {
  std::string tables;  // GET /api/tables
};

// Where the blocking calls run. An export goes at its client's pace and may hold its
// thread as long as the client takes, so exports have threads of their own: however many
// run, the other routes always find one.
struct BlockingThreads {
  boost::asio::any_io_executor statements;
  boost::asio::any_io_executor exports;
};
BlockingThreads blocking_threads(runtime::Runtime& rt);

struct WebState {
  std::shared_ptr<runtime::AsyncMutex<App>> app;
  std::shared_ptr<runtime::AsyncMutex<std::optional<ConnectionConfig>>> config;
  boost::asio::any_io_executor blocking;
  boost::asio::any_io_executor exports;
  std::shared_ptr<CatalogReplies> replies;
};

WebState make_web_state(App app, std::optional<ConnectionConfig> config, BlockingThreads threads);

// Makes sure the App holds a catalog, connecting with the stored configuration when
// it does not. Gives the failure's display text, or nothing on success. A wait for the
// app lock ends, as a failure, once `left` is stopped.
boost::asio::awaitable<std::optional<std::string>> ensure_connected(WebState state,
                                                             std::stop_token left = {});

// Runs `work` on the blocking executor and resumes the caller with its result (or
// its exception) on the caller's own executor.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_blocking(boost::asio::any_io_executor blocking, F work) {
  using R = std::invoke_result_t<F&>;
  co_return co_await boost::asio::co_spawn(
      blocking, [&work]() -> boost::asio::awaitable<R> { co_return work(); }, boost::asio::use_awaitable);
}

// {"error": text}, compact.
http::Response error_response(std::string_view text, unsigned status);
// For a request whose client left before its work started: nobody reads it.
http::Response client_left_reply();

// After a reply of `reply_bytes` made from many rows, the memory its rows went through
// is handed back to the system at once (when the reply is large), so that large replies
// on different threads do not each leave their own high-water mark behind.
void trim_heaps_after_large_reply(std::size_t reply_bytes);

// Ends the database work of `cancel` once the client of `request` has left.
std::shared_ptr<Cancellation> cancel_when_client_leaves(const http::Request& request);

}  // namespace fw::api
