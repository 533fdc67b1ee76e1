#pragma once
// The App: the catalog and connection settings of a run, and every database operation.
// Each operation opens its own connection and closes it before it returns.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_error.hpp"
#include "app/catalog.hpp"
#include "app/cell_value.hpp"
#include "app/session_use.hpp"
#include "app/table_stream.hpp"

namespace fw::pg {
class Canceller;
class Connection;
}  // namespace fw::pg

namespace fw {

class ResultSink;
using Cancellation = pg::Canceller;

class App {
 public:
  std::optional<Catalog> catalog;
  std::optional<ConnectionConfig> config;

  // Opens one connection, loads the catalog, and on success stores config and catalog.
  void connect(ConnectionConfig cfg);
  // A new connection from the stored config; "Not connected" without one.
  pg::Connection open_client(SessionUse use) const;

  // The catalog table or view with exactly this schema and name (tables first).
  const Table* find_table(const std::string& schema, const std::string& name) const;
  // View when the catalog lists the relation among its views, else Table.
  RelationKind kind_of(const Table& table) const;
  QueryResult fetch_page(const Table& table, std::uint64_t offset, std::uint64_t limit) const;
  QueryResult fetch_all(const Table& table) const;
  // The rows of the whole table, or of one page, handed to `sink` as they arrive, on a
  // fresh connection; first the table's columns as the server's catalog has them then
  // (`generated` says whether the generated ones are read). Fails like fetch_page and
  // fetch_all, also after some rows went to the sink; an exception of the sink goes on
  // unchanged. An export reads with the settings of SessionUse::Export, so its file loads
  // back under any session settings. `cancel` may end it from another thread.
  void read_rows(const Table& table, std::optional<RowRange> page, RowSink& sink,
                 SessionUse use = SessionUse::Reads,
                 GeneratedColumns generated = GeneratedColumns::Kept,
                 Cancellation* cancel = nullptr) const;
  // fetch_page (with a page) or fetch_all, handing the rows to `sink` as they arrive as
  // display texts. Fails like them, also after some rows went to the sink.
  // `cancel`, here and below, may end the operation from another thread: it then fails.
  void stream_rows(const Table& table, std::optional<RowRange> page, ResultSink& sink,
                   Cancellation* cancel = nullptr) const;

  // Runs the statements of `sql` one by one on one fresh connection.
  std::vector<QueryResult> execute_query(const std::string& sql) const;
  void execute_script(const std::string& sql, Cancellation* cancel = nullptr) const;
  // execute_query handing each statement's rows to `sink` as they arrive; fails like it,
  // also after some result sets or rows went to the sink.
  void stream_query(const std::string& sql, ResultSink& sink, Cancellation* cancel = nullptr) const;
};

}  // namespace fw
