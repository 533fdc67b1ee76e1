#pragma once
// Running a user's statements one after another on one fresh connection.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fw::pg {
class Canceller;
class Connection;
}  // namespace fw::pg

namespace fw {

class App;

// How many characters of a failing statement its failure text shows.
inline constexpr std::size_t STATEMENT_PREVIEW_CHARS = 120;

// "Statement {k}/{n} failed:\n---\n{preview}...\n---\n{error}": the preview is the first
// STATEMENT_PREVIEW_CHARS characters of the statement as split, never cutting one.
std::string statement_failure_text(std::size_t k, std::size_t n, std::string_view statement,
                                   std::string_view error_text);

// Sends one statement on the run's connection; what it does with the rows is its own.
using RunStatement = std::function<void(pg::Connection& client, const std::string& statement)>;

// Trims, splits and runs each statement in order through `run` on one fresh connection
// with no transaction of its own; stops at the first failure, which it throws as an
// AppError with the statement-failure text. A run that ends inside a transaction block
// (the text began one and did not end it, or failed inside it) fails too, with a text
// that says the transaction was rolled back, which it is. A `cancel` requested ends the
// run: the statement running fails, and none starts after it.
void run_statements(const App& app, const std::string& sql, const RunStatement& run,
                    pg::Canceller* cancel = nullptr);

}  // namespace fw
