#include "platform/pg/cancel.hpp"

#include <libpq-fe.h>

#include <utility>

#include "platform/pg/connection.hpp"

namespace fw::pg {

CancelSender::CancelSender() : thread_([this] { run(); }) {}

CancelSender::~CancelSender() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  woken_.notify_one();
  thread_.join();
}

CancelSender& CancelSender::process() {
  // Ends after main returns, when the runtime's threads, the only ones that ask, are gone.
  static CancelSender sender;
  return sender;
}

void CancelSender::queue(std::shared_ptr<Canceller> canceller) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(canceller));
  }
  woken_.notify_one();
}

void CancelSender::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    woken_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::shared_ptr<Canceller> next = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    next->send();
    next.reset();  // may be the last owner: not under the lock
    lock.lock();
  }
}

}  // namespace fw::pg

namespace fw::pg {

void Canceller::request() {
  requested_ = true;
  if (queued_.exchange(true)) return;
  CancelSender& sender = sender_ != nullptr ? *sender_ : CancelSender::process();
  sender.queue(shared_from_this());
}

bool Canceller::requested() const { return requested_; }

void Canceller::attach(const Connection& connection) {
  std::shared_ptr<pg_cancel> fresh;
  if (PGcancel* raw = PQgetCancel(connection.raw())) fresh.reset(raw, PQfreeCancel);
  std::lock_guard lock(mutex_);
  cancel_ = std::move(fresh);
}

void Canceller::detach() {
  std::lock_guard lock(mutex_);
  cancel_.reset();
}

// The cancel data is copied under the lock and sent outside it: the copy stays valid after
// a detach, and one that arrives after the statement ended does nothing.
void Canceller::send() {
  // A request from now on may come after this one has left: it queues the next.
  queued_ = false;
  std::shared_ptr<pg_cancel> cancel;
  {
    std::lock_guard lock(mutex_);
    cancel = cancel_;
  }
  if (cancel == nullptr) return;
  char message[256];
  PQcancel(cancel.get(), message, sizeof message);
}

}  // namespace fw::pg

namespace fw::pg {

CancelScope::CancelScope(Canceller* canceller, const Connection& connection)
    : canceller_(canceller) {
  if (canceller_ != nullptr) canceller_->attach(connection);
}

CancelScope::~CancelScope() {
  if (canceller_ != nullptr) canceller_->detach();
}

}  // namespace fw::pg
