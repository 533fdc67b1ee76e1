/*
 * Runs statements through PQexecParams with text parameters and passes each result through
 * `checked`, which throws an Error for a missing result, a COPY state or an error status.
 * `execute` and `query_one` build on `query`.
 */
#include "platform/pg/connection.hpp"

#include <libpq-fe.h>

#include "platform/pg/copy_escape.hpp"
#include "platform/pg/failure.hpp"
#include "platform/pg/login.hpp"
#include "platform/pg/statement_text.hpp"

namespace fw::pg {

void FinishConnection::operator()(pg_conn* conn) const noexcept { PQfinish(conn); }

Connection Connection::open(const Keywords& keywords) { return Connection(log_in(keywords)); }

Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

std::string Connection::server_setting(const std::string& name) const {
  const char* value = PQparameterStatus(raw(), name.c_str());
  // A null from libpq becomes an empty string, so an unknown name and an empty value look the
  // same.
  return value != nullptr ? value : "";
}

Connection::TransactionState Connection::transaction_state() const {
  switch (PQtransactionStatus(raw())) {
    case PQTRANS_IDLE: return TransactionState::Idle;
    case PQTRANS_INTRANS: return TransactionState::Open;
    case PQTRANS_INERROR: return TransactionState::Failed;
    default: return TransactionState::Unknown;  // also a statement still running
  }
}

void Connection::on_broken(std::function<void(const Error&)> callback) {
  on_broken_ = std::move(callback);
}

void Connection::note_broken(const Error& error) {
  // `broken_reported_` is never cleared, so the callback runs at most once however many calls fail
  // afterwards. An error on a connection libpq still sees as good does not call it.
  if (PQstatus(raw()) == CONNECTION_BAD && !broken_reported_) {
    broken_reported_ = true;
    if (on_broken_) on_broken_(error);
  }
}

void Connection::fail(const Result& res) {
  Error error = failure_of(raw(), res.raw());
  note_broken(error);
  throw error;
}

Result Connection::checked(Result res) {
  if (res.raw() == nullptr) fail(res);
  const auto status = PQresultStatus(res.raw());
  if (is_copy(status)) {
    // The COPY result is freed first; `drain` then reads and drops the replies still due, so the
    // connection can take the next statement.
    res = Result();
    drain(raw(), status);
    Error error(ErrorKind::Unsupported, COPY_REFUSED);
    note_broken(error);
    throw error;
  }
  // An empty statement text counts as success, with no rows.
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
    fail(res);
  }
  return res;
}

Result Connection::query(const std::string& sql, const Params& params) {
  auto ptrs = param_pointers(params);
  // Null types let the server infer each parameter's type, and the final 0 asks for the result
  // columns in text format.
  return checked(Result(PQexecParams(raw(), whole_text(sql).c_str(), static_cast<int>(ptrs.size()),
                                     nullptr, ptrs.data(), nullptr, nullptr, 0)));
}

std::uint64_t Connection::execute(const std::string& sql, const Params& params) {
  return query(sql, params).affected_rows();
}

Result Connection::query_one(const std::string& sql, const Params& params) {
  Result r = query(sql, params);
  if (r.row_count() != 1) {
    throw Error(ErrorKind::UnexpectedRows,
                "expected one row, got " + std::to_string(r.row_count()));
  }
  return r;
}

}  // namespace fw::pg
