#include "platform/pg/connection.hpp"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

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

constexpr const char* COPY_REFUSED =
    "COPY to or from the client (TO STDOUT, FROM STDIN) is not supported here";

bool is_copy(int status) {
  return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
}

void ignore_notice(void*, const pg_result*) {}

// Why a connection ended. A server that ends a session says why first ("FATAL:  terminating
// connection due to administrator command") and then closes; libpq keeps that line only in
// the connection's message, ahead of its own guess that the server "closed the connection
// unexpectedly". The server's reason is the better text, when there is one.
std::string closing_reason(pg_conn* conn) {
  const std::string_view all = PQerrorMessage(conn);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    // A server's message: its severity in capitals, a colon and two blanks.
    const std::size_t colon = line.find(":  ");
    if (colon != std::string_view::npos && colon > 0 &&
        std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
          return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
        })) {
      return std::string(line.substr(colon + 3));
    }
    start = end + 1;
  }
  return std::string(all);
}

// Keywords that libpq would otherwise fill from the environment or a file. Those with a
// built-in default are given it explicitly, so that a variable set after the process
// started changes nothing either.
const Keywords& fixed_keywords() {
  static const Keywords fixed = [] {
    Keywords out;
    if (PQconninfoOption* options = PQconndefaults()) {
      for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->envvar != nullptr && o->compiled != nullptr && *o->compiled != '\0')
          out.emplace_back(o->keyword, o->compiled);
      }
      PQconninfoFree(options);
    }
    // Without a password of its own, libpq would look one up in ~/.pgpass. A path below
    // /dev/null can never exist, so the look-up finds nothing and says nothing.
    out.emplace_back("passfile", "/dev/null/no-password-file");
    return out;
  }();
  return fixed;
}

// Runs the login of a connection started with PQconnectStartParams; false when it failed.
bool finish_connecting(pg_conn* conn) {
  if (PQstatus(conn) == CONNECTION_BAD) return false;
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  for (;;) {
    if (state == PGRES_POLLING_OK) return true;
    if (state == PGRES_POLLING_FAILED) return false;
    pollfd fd{PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT),
              0};
    if (fd.fd < 0) return false;
    if (::poll(&fd, 1, -1) < 0 && errno == EINTR) continue;
    state = PQconnectPoll(conn);
  }
}

}  // namespace

Connection Connection::open(const Keywords& keywords) {
  // Every keyword libpq would otherwise take from the environment or a file gets a value;
  // the caller's values come last and win.
  Keywords all = fixed_keywords();
  for (const auto& kv : keywords) {
    auto same =
        std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == kv.first; });
    if (same != all.end()) {
      same->second = kv.second;
    } else {
      all.push_back(kv);
    }
  }
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : all) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // expand_dbname = 0: a database name is a name, never a connection string.
  pg_conn* conn = PQconnectStartParams(keys.data(), values.data(), 0);
  if (conn == nullptr) throw Error(ErrorKind::Connect, "out of memory");
  // Installed before the login runs: notices and warnings of the login itself (a role's
  // setting the server does not accept) would otherwise go to standard error, which is
  // the screen of the terminal UI.
  PQsetNoticeReceiver(conn, ignore_notice, nullptr);
  if (!finish_connecting(conn)) {
    Error error(ErrorKind::Connect, PQerrorMessage(conn));
    PQfinish(conn);
    throw error;
  }
  return Connection(conn);
}

std::string startup_options(const Settings& settings) {
  std::string out;
  for (const auto& [name, value] : settings) {
    if (!out.empty()) out += ' ';
    out += "-c ";
    // libpq splits the options at blanks; a backslash keeps the next character whole.
    for (char c : name + "=" + value) {
      if (c == ' ' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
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
      return Error(Error::ServerFields{field(res, PG_DIAG_SEVERITY), field(res, PG_DIAG_SQLSTATE),
                                       field(res, PG_DIAG_MESSAGE_PRIMARY),
                                       field(res, PG_DIAG_MESSAGE_DETAIL),
                                       field(res, PG_DIAG_MESSAGE_HINT)});
    }
    if (PQstatus(conn_) == CONNECTION_BAD) return Error(ErrorKind::Closed, closing_reason(conn_));
    std::string message = res != nullptr ? PQresultErrorMessage(res) : "";
    if (message.empty()) message = PQerrorMessage(conn_);
    return Error(ErrorKind::Communication, message);
  }();
  if (res != nullptr) PQclear(res);
  note_broken(error);
  throw error;
}

Result Connection::checked(pg_result* res) {
  if (res == nullptr) fail(nullptr);
  const auto status = PQresultStatus(res);
  if (is_copy(status)) {
    PQclear(res);
    drain(status);
    Error error(ErrorKind::Unsupported, COPY_REFUSED);
    note_broken(error);
    throw error;
  }
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
    fail(res);
  }
  return Result(res);
}

void Connection::cancel() {
  if (PGcancel* cancel = PQgetCancel(conn_)) {
    char message[256];
    PQcancel(cancel, message, sizeof message);  // best effort: the replies are drained anyway
    PQfreeCancel(cancel);
  }
}

// Ends the connection from this side; libpq notices at once, so that it stops handing
// out results of a state it can no longer leave.
void Connection::abandon() {
  ::shutdown(PQsocket(conn_), SHUT_RDWR);
  PQconsumeInput(conn_);
}

// While a COPY is under way libpq answers every PQgetResult with the COPY result again,
// so a plain loop over the results never ends. A copy from the client is ended with an
// error message, which the server answers with an error; a copy to the client is
// cancelled and its data thrown away until the server stops. Should a copy state come
// back all the same, the socket is shut: the connection then ends, which ends the loop.
void Connection::drain(int status) {
  for (int copies = 0;;) {
    if (is_copy(status)) {
      if (++copies > 2) {
        abandon();
      } else {
        if (status == PGRES_COPY_IN || status == PGRES_COPY_BOTH) PQputCopyEnd(conn_, COPY_REFUSED);
        if (status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
          cancel();
          char* data = nullptr;
          while (PQgetCopyData(conn_, &data, 0) > 0) PQfreemem(data);
        }
      }
    }
    pg_result* res = PQgetResult(conn_);
    if (res == nullptr) return;
    status = PQresultStatus(res);
    PQclear(res);
  }
}

Result Connection::query(const std::string& sql, const Params& params) {
  auto ptrs = param_pointers(params);
  return checked(PQexecParams(conn_, whole_text(sql).c_str(), static_cast<int>(ptrs.size()),
                              nullptr, ptrs.data(), nullptr, nullptr, 0));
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
  cancel();
  drain(PGRES_COMMAND_OK);
}

void Connection::query_rows(const std::string& sql,
                            const std::function<void(const Result&)>& on_row) {
  if (PQsendQueryParams(conn_, whole_text(sql).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) !=
      1)
    fail(nullptr);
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
    if (is_copy(status) || PQstatus(conn_) == CONNECTION_BAD) break;
  }
  checked(last);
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
  // Non-blocking: every statement is queued at once and the queue drains while the
  // answers are read, so nothing waits for an answer it does not need, and neither
  // side can stall writing to a full socket while the other is not reading.
  if (PQsetnonblocking(conn_, 1) != 0) {
    PQexitPipelineMode(conn_);
    fail(nullptr);
  }
  std::size_t sent = 0;
  for (; sent < items.size(); ++sent) {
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
  // Each statement answers with its results, a null, then the result of its own sync.
  std::size_t done = 0;
  bool gone = false;
  while (done < sent && !gone) {
    const int unsent = PQflush(conn_);  // 1 while output is still queued
    if (unsent < 0 || PQconsumeInput(conn_) != 1) {
      gone = true;
      break;
    }
    bool after_end = false;  // a second null in a row means: wait for more input
    while (done < sent && PQisBusy(conn_) == 0) {
      pg_result* res = PQgetResult(conn_);
      if (res == nullptr) {
        // The end of one statement's results; its sync follows.
        if (after_end || PQstatus(conn_) == CONNECTION_BAD) break;
        after_end = true;
        continue;
      }
      after_end = false;
      const auto status = PQresultStatus(res);
      if (status == PGRES_PIPELINE_SYNC) {
        ++done;
        PQclear(res);
      } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        outcomes[done].result = Result(res);
        outcomes[done].ok = true;
      } else {
        PQclear(res);
        // A copy cannot be ended in the middle of a pipeline: the connection is given
        // up, which ends this loop and leaves the rest failed.
        if (is_copy(status)) {
          abandon();
          gone = true;
          break;
        }
      }
    }
    if (done == sent || gone) break;
    if (PQstatus(conn_) == CONNECTION_BAD) {
      gone = true;
      break;
    }
    pollfd fd{PQsocket(conn_), static_cast<short>(POLLIN | (unsent == 1 ? POLLOUT : 0)), 0};
    while (::poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
  }
  PQsetnonblocking(conn_, 0);
  if (gone || PQstatus(conn_) == CONNECTION_BAD) {
    // The connection is gone: the statements not answered stay failed.
    note_broken(Error(ErrorKind::Closed, closing_reason(conn_)));
    PQexitPipelineMode(conn_);
    return outcomes;
  }
  PQexitPipelineMode(conn_);
  if (sent < items.size()) fail(nullptr);
  return outcomes;
}

}  // namespace pg
