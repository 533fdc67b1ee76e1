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

void run_statements(const App& app, const std::string& sql, const RunStatement& run,
                    Cancellation* cancel) {
  const std::string_view text = trim_white_space(sql);
  if (text.empty()) return;
  stop_if_cancelled(cancel);
  pg::Connection client = app.open_client(SessionUse::Statements);
  const pg::CancelScope cancellable(cancel, client);
  const std::vector<std::string> statements = split_statements(text);
  const std::size_t n = statements.size();
  for (std::size_t i = 0; i < n; ++i) {
    stop_if_cancelled(cancel);
    try {
      // Prepared and executed with no parameters: a piece holding two commands is refused.
      // Nothing else is sent between the user's statements: the settings the cells need
      // were given at connection start, so SET LOCAL and SET TRANSACTION work as written.
      run(client, statements[i]);
    } catch (const pg::Error& error) {
      throw AppError::message(
          statement_failure_text(i + 1, n, statements[i], to_app_error(error).display_text()));
    }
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
