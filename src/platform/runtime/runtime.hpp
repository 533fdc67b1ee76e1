#pragma once
// The asynchronous runtime: an io_context driven by one worker thread per core, and
// separate pools for blocking work (database calls) so the I/O threads never wait on it.
// Blocking work that goes at the pace of a peer (a file sent as fast as its client takes
// it) has a pool of its own: however many of those wait on their peers, the short
// blocking work always finds a thread.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <memory>
#include <thread>
#include <vector>

namespace fw::runtime {

// One per available processor: the size of each pool unless told otherwise.
unsigned cores();

class Runtime {
 public:
  // Zero threads means cores().
  explicit Runtime(unsigned worker_threads = 0, unsigned blocking_threads = 0,
                   unsigned paced_threads = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& io() { return io_; }
  boost::asio::thread_pool& blocking_pool() { return blocking_; }
  boost::asio::thread_pool& paced_pool() { return paced_; }

  // Stops the workers; tasks still alive are released without being resumed, before the
  // pools are joined: a blocking call that waits on one of them is woken by its going.
  void shutdown();

 private:
  // An io_context whose tasks can be released while it stays usable for what the pools
  // still post to it.
  class Io final : public boost::asio::io_context {
   public:
    void release_tasks() { shutdown(); }
  };
  Io io_;
  boost::asio::thread_pool blocking_;
  boost::asio::thread_pool paced_;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::vector<std::thread> workers_;
  bool stopped_ = false;
};

// Runs `task` on the runtime and blocks the calling thread until it completes; its
// result is returned and its exception rethrown here.
template <class T>
T block_on(Runtime& rt, boost::asio::awaitable<T> task) {
  auto future = boost::asio::co_spawn(rt.io(), std::move(task), boost::asio::use_future);
  return future.get();
}

}  // namespace fw::runtime
