// Reading catalog tables: a lookup in the catalog, and one page or all rows of a table,
// each on a fresh connection.
#include "app/app.hpp"
#include "app/client.hpp"
#include "app/row_conversion.hpp"
#include "app/table_stream.hpp"
#include "platform/pg/connection.hpp"

namespace fw {

namespace {

// Opens a Reads connection, so a plain table scan starts from its first block and repeated pages
// match. It converts every row at once and rethrows a server failure as the app's error.
QueryResult read_whole(const App& app, const std::string& statement) {
  pg::Connection client = app.open_client(SessionUse::Reads);
  try {
    return to_query_result(client.query(statement));
  } catch (const pg::Error& error) {
    throw to_app_error(error);
  }
}

}  // namespace

// Tables are searched before views, and the first entry matching both schema and name is returned.
// Without a loaded catalog the result is null.
const Table* App::find_table(const std::string& schema, const std::string& name) const {
  if (!catalog) return nullptr;
  for (const auto* list : {&catalog->tables, &catalog->views}) {
    for (const Table& table : *list) {
      if (table.schema == schema && table.name == name) return &table;
    }
  }
  return nullptr;
}

// Matches by schema and name rather than by address, so a copied Table still resolves. With no
// catalog it counts as a Table and gets the plain paged statement.
RelationKind App::kind_of(const Table& table) const {
  if (!catalog) return RelationKind::Table;
  for (const Table& view : catalog->views) {
    if (view.schema == table.schema && view.name == table.name) return RelationKind::View;
  }
  return RelationKind::Table;
}

// Counts above bigint's maximum are capped when the statement is built.
QueryResult App::fetch_page(const Table& table, std::uint64_t offset, std::uint64_t limit) const {
  return read_whole(*this, table_read_statement(table, kind_of(table), RowRange{offset, limit}));
}

QueryResult App::fetch_all(const Table& table) const {
  // No range means no LIMIT or OFFSET, so every row comes back in one result.
  return read_whole(*this, table_read_statement(table, kind_of(table), std::nullopt));
}

}  // namespace fw
