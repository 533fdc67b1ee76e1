#pragma once
// Stopping, from another thread, the statements a connection runs: the thread running
// them is blocked inside the client library, so only a cancel request sent to the server
// on a separate connection reaches them.
#include <atomic>
#include <memory>
#include <mutex>

struct pg_cancel;

namespace pg {

class Connection;

class Canceller : public std::enable_shared_from_this<Canceller> {
 public:
  Canceller() = default;
  ~Canceller();
  Canceller(const Canceller&) = delete;
  Canceller& operator=(const Canceller&) = delete;

  // Marks the work as cancelled and asks the server to cancel the statement that the
  // attached connection runs, from a thread of its own so the caller never waits on the
  // network; one request at a time. Any thread. A statement that had not reached the
  // server yet is missed: call it again while the work still runs, or check `requested`
  // before each statement.
  void request();
  bool requested() const;

  // The connection whose statements `request` cancels, until `detach` (the thread that
  // runs them calls these).
  void attach(const Connection& connection);
  void detach();

 private:
  void send();

  std::atomic<bool> requested_{false};
  std::atomic<bool> sending_{false};
  std::mutex mutex_;  // over `cancel_`, held while a request is on its way
  pg_cancel* cancel_ = nullptr;
};

}  // namespace pg

namespace pg {

// `canceller` reaches `connection` for the life of the scope; nothing when it is null.
class CancelScope {
 public:
  CancelScope(Canceller* canceller, const Connection& connection);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  Canceller* canceller_;
};

}  // namespace pg
