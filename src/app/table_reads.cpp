// Reading catalog tables: a lookup in the catalog, and one page or all rows of a table,
// each on a fresh connection.
#include <fmt/format.h>

#include "app/app.hpp"
#include "app/client.hpp"
#include "app/row_conversion.hpp"
#include "platform/pg/connection.hpp"

namespace fw {

namespace {

// The server takes LIMIT and OFFSET as bigint; larger counts mean "all rows" and "past
// the end" alike, so they are capped rather than refused as out of range.
std::uint64_t as_bigint(std::uint64_t n) {
  constexpr std::uint64_t BIGINT_MAX = 9223372036854775807u;
  return n > BIGINT_MAX ? BIGINT_MAX : n;
}

QueryResult read_rows(const App& app, const std::string& statement) {
  pg::Connection client = app.open_client();
  try {
    use_exact_text_forms(client);
    return to_query_result(client.query(statement));
  } catch (const pg::Error& error) {
    throw to_app_error(error);
  }
}

}  // namespace

const Table* App::find_table(const std::string& schema, const std::string& name) const {
  if (!catalog) return nullptr;
  for (const auto* list : {&catalog->tables, &catalog->views}) {
    for (const Table& table : *list) {
      if (table.schema == schema && table.name == name) return &table;
    }
  }
  return nullptr;
}

QueryResult App::fetch_page(const Table& table, std::uint64_t offset, std::uint64_t limit) const {
  return read_rows(*this, fmt::format("SELECT * FROM {} LIMIT {} OFFSET {}",
                                      quoted_table_name(table.schema, table.name),
                                      as_bigint(limit), as_bigint(offset)));
}

QueryResult App::fetch_all(const Table& table) const {
  return read_rows(*this, "SELECT * FROM " + quoted_table_name(table.schema, table.name));
}

}  // namespace fw
