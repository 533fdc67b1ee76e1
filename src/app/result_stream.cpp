// Statement runs and table reads that hand their rows to a ResultSink as they arrive, in
// single-row mode: the client library never holds a whole result either.
#include "app/result_stream.hpp"

#include <optional>

#include "app/app.hpp"
#include "app/cancellation.hpp"
#include "app/client.hpp"
#include "app/row_conversion.hpp"
#include "app/statement_runs.hpp"
#include "platform/pg/connection.hpp"

namespace fw {

namespace {

void stream_statement(pg::Connection& client, const std::string& statement, ResultSink& sink) {
  sink.begin_result();
  std::optional<RowTexts> texts;
  client.query_rows(statement, [&](const pg::Result& row) {
    if (!texts) {
      texts.emplace(row);
      sink.columns(result_column_names(row));
    }
    sink.row(texts->texts(row, 0));
  });
  sink.end_result();
}

}  // namespace

void App::stream_query(const std::string& sql, ResultSink& sink, Cancellation* cancel) const {
  run_statements(
      *this, sql,
      [&](pg::Connection& client, const std::string& statement) {
        stream_statement(client, statement, sink);
      },
      cancel);
}

void App::stream_rows(const Table& table, std::optional<RowRange> page, ResultSink& sink,
                      Cancellation* cancel) const {
  const std::string statement = table_read_statement(table, kind_of(table), page);
  stop_if_cancelled(cancel);
  pg::Connection client = open_client(SessionUse::Reads);
  const pg::CancelScope cancellable(cancel, client);
  try {
    stream_statement(client, statement, sink);
  } catch (const pg::Error& error) {
    throw to_app_error(error);
  }
}

}  // namespace fw
