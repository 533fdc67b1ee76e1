#pragma once
// A pseudo-terminal whose other side is read and dropped by a thread of its own: frames
// written to it cost what a terminal costs the writer (a kernel copy per byte and the
// line discipline), which writes to /dev/null do not.
#include <atomic>
#include <thread>

namespace bench {

class PtySink {
 public:
  PtySink();  // exits with a message when no pseudo-terminal can be had
  ~PtySink();
  PtySink(const PtySink&) = delete;
  PtySink& operator=(const PtySink&) = delete;

  // The terminal side, to write frames to.
  int fd() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

}  // namespace bench
