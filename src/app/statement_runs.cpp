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

// Trims, splits and runs each statement in order on one connection with no transaction of
// its own, handing each result to `on_result`; stops at the first failure.
void run_statements(const App& app, const std::string& sql,
                    const std::function<void(const pg::Result&)>& on_result) {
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
      pg::Result result = client.query(statements[i]);
      settings_needed = may_change_settings(result);
      on_result(result);
    } catch (const pg::Error& error) {
      throw AppError::message(
          statement_failure_text(i + 1, n, statements[i], to_app_error(error).display_text()));
    }
  }
}

}  // namespace

std::vector<QueryResult> App::execute_query(const std::string& sql) const {
  std::vector<QueryResult> results;
  run_statements(*this, sql,
                 [&](const pg::Result& result) { results.push_back(to_query_result(result)); });
  return results;
}

void App::execute_script(const std::string& sql) const {
  run_statements(*this, sql, [](const pg::Result&) {});
}

}  // namespace fw
