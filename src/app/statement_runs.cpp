#include "app/statement_runs.hpp"

#include <fmt/format.h>
#include <libpq-fe.h>

#include <functional>
#include <vector>

#include "app/app.hpp"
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

// A statement that may have changed session settings (SET, RESET, DISCARD) may have
// undone the exact text forms that row conversion relies on.
bool may_change_settings(const pg::Result& result) {
  const char* tag = result.raw() != nullptr ? PQcmdStatus(result.raw()) : nullptr;
  if (tag == nullptr) return false;
  const std::string_view t(tag);
  return t.starts_with("SET") || t.starts_with("RESET") || t.starts_with("DISCARD");
}

}  // namespace

void run_statements(const App& app, const std::string& sql, const RunStatement& run) {
  const std::string_view text = trim_white_space(sql);
  if (text.empty()) return;
  pg::Connection client = app.open_client();
  const std::vector<std::string> statements = split_statements(text);
  const std::size_t n = statements.size();
  bool settings_needed = true;
  for (std::size_t i = 0; i < n; ++i) {
    try {
      if (settings_needed) use_exact_text_forms(client);
      // Prepared and executed with no parameters: a piece holding two commands is refused.
      const pg::Result result = run(client, statements[i]);
      settings_needed = may_change_settings(result);
    } catch (const pg::Error& error) {
      throw AppError::message(
          statement_failure_text(i + 1, n, statements[i], to_app_error(error).display_text()));
    }
  }
}

std::vector<QueryResult> App::execute_query(const std::string& sql) const {
  std::vector<QueryResult> results;
  run_statements(*this, sql, [&](pg::Connection& client, const std::string& statement) {
    pg::Result result = client.query(statement);
    results.push_back(to_query_result(result));
    return result;
  });
  return results;
}

void App::execute_script(const std::string& sql) const {
  run_statements(*this, sql,
                 [](pg::Connection& client, const std::string& statement) { return client.query(statement); });
}

}  // namespace fw
