// Many statements sent without waiting for each answer (libpq's pipeline mode).
#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>

#include "platform/pg/connection.hpp"
#include "platform/pg/copy_escape.hpp"
#include "platform/pg/failure.hpp"
#include "platform/pg/statement_text.hpp"

namespace fw::pg {

void Connection::run_batch(const std::vector<BatchItem>& items, const BatchOutcome& on_outcome) {
  if (items.empty()) return;
  for (const BatchItem& item : items) {
    whole_text(item.sql);
    for (const auto& p : item.params) whole_text(p);
  }
  pg_conn* conn = raw();
  if (PQenterPipelineMode(conn) != 1) fail(Result());
  // Non-blocking: every statement is queued at once and the queue drains while the
  // answers are read, so nothing waits for an answer it does not need, and neither
  // side can stall writing to a full socket while the other is not reading.
  if (PQsetnonblocking(conn, 1) != 0) {
    PQexitPipelineMode(conn);
    fail(Result());
  }
  std::size_t sent = 0;
  for (; sent < items.size(); ++sent) {
    const BatchItem& item = items[sent];
    auto ptrs = param_pointers(item.params);
    const int n = static_cast<int>(ptrs.size());
    const int ok =
        PQsendQueryParams(conn, item.sql.c_str(), n, nullptr, ptrs.data(), nullptr, nullptr, 0);
    if (ok != 1 || PQpipelineSync(conn) != 1) break;
  }
  // Each statement answers with its results, a null, then the result of its own sync.
  std::size_t done = 0;
  bool gone = false;
  Result answer;  // of statement `done`, until its sync hands it on
  while (done < sent && !gone) {
    const int unsent = PQflush(conn);  // 1 while output is still queued
    if (unsent < 0 || PQconsumeInput(conn) != 1) {
      gone = true;
      break;
    }
    bool after_end = false;  // a second null in a row means: wait for more input
    while (done < sent && PQisBusy(conn) == 0) {
      Result res(PQgetResult(conn));
      if (res.raw() == nullptr) {
        // The end of one statement's results; its sync follows.
        if (after_end || PQstatus(conn) == CONNECTION_BAD) break;
        after_end = true;
        continue;
      }
      after_end = false;
      const auto status = PQresultStatus(res.raw());
      if (status == PGRES_PIPELINE_SYNC) {
        on_outcome(done, answer.raw() != nullptr ? &answer : nullptr);
        answer = Result();
        ++done;
      } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        answer = std::move(res);
      } else if (is_copy(status)) {
        // A copy cannot be ended in the middle of a pipeline: the connection is given
        // up, which ends this loop and leaves the rest failed.
        abandon(conn);
        gone = true;
        break;
      }
    }
    if (done == sent || gone) break;
    if (PQstatus(conn) == CONNECTION_BAD) {
      gone = true;
      break;
    }
    pollfd fd{PQsocket(conn), static_cast<short>(POLLIN | (unsent == 1 ? POLLOUT : 0)), 0};
    while (::poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
  }
  PQsetnonblocking(conn, 0);
  if (gone || PQstatus(conn) == CONNECTION_BAD) {
    // The reason is read before anything else is asked of the connection: every later
    // call (leaving pipeline mode included) puts its own complaint in its place.
    const Error lost(ErrorKind::Closed, closing_reason(conn));
    note_broken(lost);
    PQexitPipelineMode(conn);
    throw lost;
  }
  PQexitPipelineMode(conn);
  if (sent < items.size()) fail(Result());
}

}  // namespace fw::pg
