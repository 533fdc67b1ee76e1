#include "platform/pg/cancel.hpp"

#include <libpq-fe.h>

#include <thread>

#include "platform/pg/connection.hpp"

namespace pg {

Canceller::~Canceller() {
  if (cancel_ != nullptr) PQfreeCancel(cancel_);
}

void Canceller::request() {
  requested_ = true;
  if (sending_.exchange(true)) return;
  std::thread([self = shared_from_this()] { self->send(); }).detach();
}

bool Canceller::requested() const { return requested_; }

void Canceller::attach(const Connection& connection) {
  PGcancel* fresh = PQgetCancel(connection.raw());
  std::lock_guard lock(mutex_);
  if (cancel_ != nullptr) PQfreeCancel(cancel_);
  cancel_ = fresh;
}

void Canceller::detach() {
  std::lock_guard lock(mutex_);
  if (cancel_ != nullptr) PQfreeCancel(cancel_);
  cancel_ = nullptr;
}

// Under the lock, so that the connection cannot be detached (and its cancel data freed)
// while the request is on its way; one that arrives after the statement ended does nothing.
void Canceller::send() {
  {
    std::lock_guard lock(mutex_);
    if (cancel_ != nullptr) {
      char message[256];
      PQcancel(cancel_, message, sizeof message);
    }
  }
  sending_ = false;
}

}  // namespace pg

namespace pg {

CancelScope::CancelScope(Canceller* canceller, const Connection& connection)
    : canceller_(canceller) {
  if (canceller_ != nullptr) canceller_->attach(connection);
}

CancelScope::~CancelScope() {
  if (canceller_ != nullptr) canceller_->detach();
}

}  // namespace pg
