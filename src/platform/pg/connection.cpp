#include "platform/pg/connection.hpp"

#include <libpq-fe.h>

namespace pg {

namespace {

std::string field(pg_result* res, int code) {
  const char* v = PQresultErrorField(res, code);
  return v ? v : "";
}

// libpq takes C strings: a NUL inside a text would cut the statement there and run
// the rest unseen ("DELETE FROM t\0 WHERE ..." would empty t), so such texts are refused
// before anything is sent.
const std::string& whole_text(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw Error(ErrorKind::Communication, "the text holds a NUL character, which cannot be sent");
  return text;
}

std::vector<const char*> param_pointers(const Params& params) {
  std::vector<const char*> out;
  out.reserve(params.size());
  for (const auto& p : params) out.push_back(whole_text(p).c_str());
  return out;
}

// Statements sent before reading any answer; small enough that neither side's socket
// buffer fills up while the other is not reading.
constexpr std::size_t PIPELINE_WINDOW = 128;

}  // namespace

Connection Connection::open(const Keywords& keywords) {
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : keywords) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // expand_dbname = 0: a database name is a name, never a connection string.
  pg_conn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
  if (conn == nullptr) throw Error(ErrorKind::Connect, "out of memory");
  if (PQstatus(conn) != CONNECTION_OK) {
    Error error(ErrorKind::Connect, PQerrorMessage(conn));
    PQfinish(conn);
    throw error;
  }
  return Connection(conn);
}

Connection::Connection(Connection&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      on_broken_(std::move(other.on_broken_)),
      broken_reported_(other.broken_reported_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (conn_) PQfinish(conn_);
    conn_ = std::exchange(other.conn_, nullptr);
    on_broken_ = std::move(other.on_broken_);
    broken_reported_ = other.broken_reported_;
  }
  return *this;
}

Connection::~Connection() {
  if (conn_) PQfinish(conn_);
}

void Connection::on_broken(std::function<void(const Error&)> callback) {
  on_broken_ = std::move(callback);
}

void Connection::note_broken(const Error& error) {
  if (PQstatus(conn_) == CONNECTION_BAD && !broken_reported_) {
    broken_reported_ = true;
    if (on_broken_) on_broken_(error);
  }
}

void Connection::fail(pg_result* res) {
  Error error = [&] {
    if (res != nullptr && PQresultErrorField(res, PG_DIAG_SQLSTATE) != nullptr &&
        PQresultErrorField(res, PG_DIAG_SEVERITY) != nullptr) {
      return Error(Error::ServerFields{
          field(res, PG_DIAG_SEVERITY), field(res, PG_DIAG_SQLSTATE),
          field(res, PG_DIAG_MESSAGE_PRIMARY), field(res, PG_DIAG_MESSAGE_DETAIL),
          field(res, PG_DIAG_MESSAGE_HINT)});
    }
    std::string message = res != nullptr ? PQresultErrorMessage(res) : "";
    if (message.empty()) message = PQerrorMessage(conn_);
    const ErrorKind kind =
        PQstatus(conn_) == CONNECTION_BAD ? ErrorKind::Closed : ErrorKind::Communication;
    return Error(kind, message);
  }();
  if (res != nullptr) PQclear(res);
  note_broken(error);
  throw error;
}

Result Connection::checked(pg_result* res) {
  if (res == nullptr) fail(nullptr);
  const auto status = PQresultStatus(res);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
    // COPY and other streaming replies are not supported here; the caller sees an error.
    if (status == PGRES_COPY_OUT || status == PGRES_COPY_IN || status == PGRES_COPY_BOTH) {
      PQclear(res);
      // Leave the copy state so the connection stays usable.
      while (pg_result* r = PQgetResult(conn_)) PQclear(r);
      throw Error(ErrorKind::Communication, "COPY is not supported");
    }
    fail(res);
  }
  return Result(res);
}

Result Connection::query(const std::string& sql, const Params& params) {
  auto ptrs = param_pointers(params);
  return checked(PQexecParams(conn_, whole_text(sql).c_str(), static_cast<int>(ptrs.size()), nullptr,
                              ptrs.data(), nullptr, nullptr, 0));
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

void Connection::discard_replies() {
  if (PGcancel* cancel = PQgetCancel(conn_)) {
    char message[256];
    PQcancel(cancel, message, sizeof message);  // best effort: the replies are drained anyway
    PQfreeCancel(cancel);
  }
  while (pg_result* r = PQgetResult(conn_)) PQclear(r);
}

Result Connection::query_rows(const std::string& sql, const std::function<void(const Result&)>& on_row) {
  if (PQsendQueryParams(conn_, whole_text(sql).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) fail(nullptr);
  if (PQsetSingleRowMode(conn_) != 1) {
    discard_replies();
    throw Error(ErrorKind::Communication, "row-by-row reading is not available");
  }
  // As for a whole result, the last reply is the outcome, and a broken connection ends
  // the reading: the same failure (and text) as `query` gives.
  pg_result* last = nullptr;
  while (pg_result* res = PQgetResult(conn_)) {
    if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
      const Result row(res);
      try {
        on_row(row);
      } catch (...) {
        if (last != nullptr) PQclear(last);
        discard_replies();
        throw;
      }
      continue;
    }
    if (last != nullptr) PQclear(last);
    last = res;
    const auto status = PQresultStatus(res);
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH ||
        PQstatus(conn_) == CONNECTION_BAD)
      break;
  }
  return checked(last);
}

void Connection::prepare(const std::string& name, const std::string& sql, int param_count) {
  checked(PQprepare(conn_, name.c_str(), whole_text(sql).c_str(), param_count, nullptr));
}

std::vector<Connection::BatchOutcome> Connection::run_batch(const std::vector<BatchItem>& items) {
  std::vector<BatchOutcome> outcomes(items.size());
  if (items.empty()) return outcomes;
  for (const BatchItem& item : items) {
    whole_text(item.sql);
    for (const auto& p : item.params) whole_text(p);
  }
  if (PQenterPipelineMode(conn_) != 1) fail(nullptr);

  for (std::size_t start = 0; start < items.size(); start += PIPELINE_WINDOW) {
    const std::size_t end = std::min(items.size(), start + PIPELINE_WINDOW);
    std::size_t sent = start;
    for (; sent < end; ++sent) {
      const BatchItem& item = items[sent];
      auto ptrs = param_pointers(item.params);
      const int n = static_cast<int>(ptrs.size());
      const int ok = item.prepared_name.empty()
                         ? PQsendQueryParams(conn_, item.sql.c_str(), n, nullptr, ptrs.data(),
                                             nullptr, nullptr, 0)
                         : PQsendQueryPrepared(conn_, item.prepared_name.c_str(), n, ptrs.data(),
                                               nullptr, nullptr, 0);
      if (ok != 1 || PQpipelineSync(conn_) != 1) break;
    }
    for (std::size_t i = start; i < sent; ++i) {
      // Each statement: its results, a null, then the result of its own sync.
      while (pg_result* res = PQgetResult(conn_)) {
        const auto status = PQresultStatus(res);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
          outcomes[i].result = Result(res);
          outcomes[i].ok = true;
        } else {
          PQclear(res);
        }
      }
      pg_result* sync = PQgetResult(conn_);
      if (sync == nullptr) break;  // the connection is gone: the rest stay failed
      PQclear(sync);
    }
    if (PQstatus(conn_) == CONNECTION_BAD) {
      note_broken(Error(ErrorKind::Closed, PQerrorMessage(conn_)));
      break;
    }
    if (sent < end) fail(nullptr);
  }
  PQexitPipelineMode(conn_);
  return outcomes;
}

}  // namespace pg
