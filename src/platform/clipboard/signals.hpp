#pragma once
// Signal hygiene for a library that writes to pipes and sockets and runs its own thread.
#include <signal.h>

#include <thread>
#include <utility>

namespace clipboard::detail {

// While alive, a write to a closed pipe or socket on this thread fails with EPIPE instead
// of raising SIGPIPE, which would end the whole program.
class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t old_;
  bool was_pending_;
};

// Starts a thread with asynchronous signals blocked, so the program's own handling of
// signals (resize, interrupt, ...) never runs on it.
template <typename F>
std::thread start_quiet_thread(F&& body) {
  sigset_t all, old;
  sigfillset(&all);
  // Faults must still reach the thread that caused them.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&all, sig);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  struct Restore {
    sigset_t* mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, mask, nullptr); }
  } restore{&old};
  return std::thread(std::forward<F>(body));
}

}  // namespace clipboard::detail
