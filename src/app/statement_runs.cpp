#include "app/statement_runs.hpp"

#include <fmt/format.h>

#include <functional>
#include <vector>

#include "app/app.hpp"
#include "app/cancellation.hpp"
#include "app/client.hpp"
#include "app/row_conversion.hpp"
#include "app/split_statements.hpp"
#include "app/unicode_text.hpp"
#include "platform/pg/connection.hpp"

namespace fw {

std::string statement_failure_text(std::size_t k, std::size_t n, std::string_view statement,
                                   std::string_view error_text) {
  return fmt::format("Statement {}/{} failed:\n---\n{}...\n---\n{}", k, n,
                     first_code_points(statement, STATEMENT_PREVIEW_CHARS), error_text);
}

namespace {

using TransactionState = pg::Connection::TransactionState;

std::string left_open_text(std::size_t k, std::size_t n, std::string_view statement) {
  return fmt::format(
      "Transaction rolled back: statement {}/{} began a transaction that was still open when "
      "the run ended, so none of its work was kept:\n---\n{}...\n---\n"
      "End it with COMMIT to keep its work.",
      k, n, first_code_points(statement, STATEMENT_PREVIEW_CHARS));
}

std::string failed_inside_text(std::size_t k, std::size_t n) {
  return fmt::format(
      "\n\nTransaction rolled back: the failure came inside the transaction that statement "
      "{}/{} began, so none of its work was kept.",
      k, n);
}

// The connection closes when the run returns, and with it the server rolls back; rolling
// back first means that the transaction's locks are gone by the time the run says so.
void roll_back(pg::Connection& client) {
  if (client.transaction_state() != TransactionState::Open &&
      client.transaction_state() != TransactionState::Failed)
    return;
  try {
    client.query("ROLLBACK");
  } catch (const pg::Error&) {
  }
}

}  // namespace

void run_statements(const App& app, const std::string& sql, const RunStatement& run,
                    Cancellation* cancel) {
  const std::string_view text = trim_white_space(sql);
  if (text.empty()) return;
  stop_if_cancelled(cancel);
  pg::Connection client = app.open_client(SessionUse::Statements);
  const pg::CancelScope cancellable(cancel, client);
  const std::vector<std::string> statements = split_statements(text);
  const std::size_t n = statements.size();
  // The statement that began the transaction block the session is in; n when it is in
  // none. Each run has a connection of its own, so a transaction cannot outlive the run:
  // one that is open when the run ends is lost, and the run must say so.
  std::size_t began = n;
  for (std::size_t i = 0; i < n; ++i) {
    stop_if_cancelled(cancel);
    try {
      // Prepared and executed with no parameters: a piece holding two commands is refused.
      // Nothing else is sent between the user's statements: the settings the cells need
      // were given at connection start, so SET LOCAL and SET TRANSACTION work as written.
      run(client, statements[i]);
    } catch (const pg::Error& error) {
      std::string failure =
          statement_failure_text(i + 1, n, statements[i], to_app_error(error).display_text());
      const TransactionState state = client.transaction_state();
      if (state == TransactionState::Open || state == TransactionState::Failed ||
          (state == TransactionState::Unknown && began < n)) {
        failure += failed_inside_text((began < n ? began : i) + 1, n);
        roll_back(client);
      }
      throw AppError::message(std::move(failure));
    }
    if (client.transaction_state() == TransactionState::Idle) {
      began = n;
    } else if (began == n) {
      began = i;
    }
  }
  if (began < n) {
    roll_back(client);
    throw AppError::message(left_open_text(began + 1, n, statements[began]));
  }
}

std::vector<QueryResult> App::execute_query(const std::string& sql) const {
  std::vector<QueryResult> results;
  run_statements(*this, sql, [&](pg::Connection& client, const std::string& statement) {
    results.push_back(to_query_result(client.query(statement)));
  });
  return results;
}

void App::execute_script(const std::string& sql, Cancellation* cancel) const {
  run_statements(
      *this, sql,
      [](pg::Connection& client, const std::string& statement) { client.query(statement); },
      cancel);
}

}  // namespace fw
