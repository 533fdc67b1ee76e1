#include "platform/runtime/runtime.hpp"

#include "platform/runtime/panic.hpp"

namespace fw::runtime {

unsigned cores() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

namespace {
unsigned or_cores(unsigned n) { return n != 0 ? n : cores(); }
}  // namespace

Runtime::Runtime(unsigned worker_threads, unsigned blocking_threads, unsigned paced_threads)
    : blocking_(or_cores(blocking_threads)),
      paced_(or_cores(paced_threads)),
      work_(std::make_unique<
            boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
          io_.get_executor())) {
  const unsigned n = or_cores(worker_threads);
  workers_.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    workers_.emplace_back([this] {
      // A task that fails outside any handler of its own ends only itself.
      for (;;) {
        try {
          io_.run();
          return;
        } catch (...) {
          run_panic_hook(panic_info_from_current_exception());
        }
      }
    });
  }
}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  work_.reset();
  io_.stop();
  for (auto& t : workers_) t.join();
  // What the stopped tasks hold goes now (a connection's file and its sockets): a
  // blocking call waiting for one of them to take its work would otherwise keep its pool
  // from joining for good. What the pools post meanwhile goes with the io_context.
  io_.release_tasks();
  blocking_.stop();
  blocking_.join();
  paced_.stop();
  paced_.join();
}

}  // namespace fw::runtime
