#pragma once
// Stopping, from another thread, the statements a connection runs: the thread running
// them is blocked inside the client library, so only a cancel request sent to the server
// on a separate connection reaches them.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

struct pg_cancel;

namespace fw::pg {

class Canceller;
class Connection;

// Sends the cancel requests of Cancellers one after another from a thread of its own, so
// that whoever asks never waits on the network. Ending it sends what is still queued and
// joins the thread.
class CancelSender {
 public:
  CancelSender();
  ~CancelSender();
  CancelSender(const CancelSender&) = delete;
  CancelSender& operator=(const CancelSender&) = delete;

  // The one Cancellers use unless given another; it ends with the program.
  static CancelSender& process();

  void queue(std::shared_ptr<Canceller> canceller);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable woken_;
  std::deque<std::shared_ptr<Canceller>> queue_;
  bool ending_ = false;
  std::thread thread_;  // last: started once the rest is ready
};

class Canceller : public std::enable_shared_from_this<Canceller> {
 public:
  Canceller() = default;
  // Sends through `sender`, which must outlive every request made.
  explicit Canceller(CancelSender& sender) : sender_(&sender) {}
  Canceller(const Canceller&) = delete;
  Canceller& operator=(const Canceller&) = delete;

  // Marks the work as cancelled and queues a cancel request for the statement that the
  // attached connection runs; the caller never waits on the network. Any thread. Requests
  // made before a queued one goes out are answered by it; one made while a request is on
  // its way queues the next. A statement that had not reached the server yet is missed:
  // call it again while the work still runs, or check `requested` before each statement.
  void request();
  bool requested() const;

  // The connection whose statements `request` cancels, until `detach` (the thread that
  // runs them calls these). Neither waits for a request on its way.
  void attach(const Connection& connection);
  void detach();

 private:
  friend class CancelSender;
  // On the sender's thread.
  void send();

  CancelSender* sender_ = nullptr;  // null: the process's
  std::atomic<bool> requested_{false};
  std::atomic<bool> queued_{false};
  std::mutex mutex_;  // over `cancel_`
  // Shared with a request on its way, so that detaching need not wait for it.
  std::shared_ptr<pg_cancel> cancel_;
};

}  // namespace fw::pg

namespace fw::pg {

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

}  // namespace fw::pg
