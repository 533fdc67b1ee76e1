#pragma once
// One connection to a PostgreSQL server. Every statement goes through the extended query
// protocol (prepared, bound, executed), so a text holding two commands is refused.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pg/error.hpp"
#include "platform/pg/result.hpp"

struct pg_conn;

namespace fw::pg {

using Params = std::vector<std::string>;
using Keywords = std::vector<std::pair<std::string, std::string>>;
// Server settings (name, value) given at connection start.
using Settings = std::vector<std::pair<std::string, std::string>>;

struct FinishConnection {
  void operator()(pg_conn* conn) const noexcept;
};
// Owns a libpq connection; closes it when dropped.
using ConnHandle = std::unique_ptr<pg_conn, FinishConnection>;

// The value of the "options" keyword that sets each setting for the whole session, as a
// login setting: it holds over role and database defaults, and the user's own SET still
// changes it.
std::string startup_options(const Settings& settings);

class Connection {
 public:
  // Connects with libpq keyword/value pairs; values are taken literally, never parsed
  // as a connection string, and nothing is taken from a password file or a service file;
  // the environment libpq reads is the process's to drop, once at its start
  // (unset_libpq_environment). Notices of the server are dropped. Throws Error (kind
  // Connect).
  static Connection open(const Keywords& keywords);

  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();

  // Runs one statement with text parameters and returns all its rows. A COPY to or from
  // the client fails (kind Unsupported) and leaves the connection ready for the next one.
  Result query(const std::string& sql, const Params& params = {});
  // Runs one statement and returns the rows it affected.
  std::uint64_t execute(const std::string& sql, const Params& params = {});
  // Runs a statement that must return exactly one row.
  Result query_one(const std::string& sql, const Params& params = {});
  // Runs one statement and hands its rows to `on_row` one at a time as they arrive, each
  // as a one-row Result carrying the column descriptions, so the rows are never held
  // together. Fails like `query`, also after some rows were handed over. When `on_row`
  // throws, the statement is cancelled, its replies discarded and the exception goes on.
  void query_rows(const std::string& sql, const std::function<void(const Result&)>& on_row);
  // Runs one COPY ... TO STDOUT statement and hands each message of its data (in the text
  // and CSV formats, one row with its line feed) to `on_data` as it arrives; the view is
  // valid only for the call. This is far cheaper per row than `query_rows`. Fails like
  // `query`, also after some data was handed over; a statement that copies nothing out
  // hands nothing over. When `on_data` throws, the copy is cancelled and its remaining
  // data discarded, and the exception goes on.
  void copy_out(const std::string& sql, const std::function<void(std::string_view)>& on_data);

  // Where the session stands between statements: outside a transaction block, inside one,
  // inside one that failed (only ROLLBACK ends it), or unknown (the connection is lost).
  enum class TransactionState { Idle, Open, Failed, Unknown };
  TransactionState transaction_state() const;

  // A setting the server reports to the client (server_encoding, client_encoding, ...) as
  // it stands now; empty when the server reports none by that name.
  std::string server_setting(const std::string& name) const;

  // Called once when the connection breaks during a call, with the failure.
  void on_broken(std::function<void(const Error&)> callback);

  // Sends many statements without waiting for each answer (pipeline mode), each
  // followed by its own sync so that one failure does not abort the others. Each
  // statement's outcome goes to `on_outcome` as it arrives, in order: its index and its
  // result, or null when it failed. The result is freed once the call returns, so a batch
  // holds one result at a time however many statements it has. A connection lost on the
  // way throws (kind Closed, with the reason it ended) after the outcomes that came.
  struct BatchItem {
    std::string sql;
    Params params;
  };
  using BatchOutcome = std::function<void(std::size_t index, const Result* result)>;
  void run_batch(const std::vector<BatchItem>& items, const BatchOutcome& on_outcome);

  pg_conn* raw() const { return conn_.get(); }

 private:
  explicit Connection(ConnHandle conn) : conn_(std::move(conn)) {}
  // The result of a call that returns no rows or all of them, or its failure thrown.
  Result checked(Result res);
  // Cancels the running statement and drops its replies.
  void discard_replies();
  [[noreturn]] void fail(const Result& res);
  void note_broken(const Error& error);

  ConnHandle conn_;
  std::function<void(const Error&)> on_broken_;
  bool broken_reported_ = false;
};

}  // namespace fw::pg
