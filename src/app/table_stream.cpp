#include "app/table_stream.hpp"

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

std::string with_page(std::string select, std::optional<RowRange> page) {
  if (!page) return select;
  return fmt::format("{} LIMIT {} OFFSET {}", select, as_bigint(page->limit),
                     as_bigint(page->offset));
}

// The relation's columns in order, as the server's catalog has them now; the name is a
// parameter, read the way the server reads a quoted name.
constexpr const char* COLUMNS_STATEMENT =
    "SELECT attname, attidentity <> '', attgenerated <> '' FROM pg_catalog.pg_attribute"
    " WHERE attrelid = $1::regclass AND attnum > 0 AND NOT attisdropped ORDER BY attnum";

std::vector<TableColumn> table_columns(pg::Connection& client, const Table& table,
                                       GeneratedColumns generated) {
  const pg::Result result =
      client.query(COLUMNS_STATEMENT, {quoted_table_name(table.schema, table.name)});
  std::vector<TableColumn> columns;
  for (int row = 0; row < result.row_count(); ++row) {
    TableColumn column{std::string(result.text(row, 0)), result.text(row, 1) == "t",
                       result.text(row, 2) == "t"};
    if (column.generated && generated == GeneratedColumns::LeftOut) continue;
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace

std::string table_read_statement(const Table& table, std::optional<RowRange> page) {
  return with_page("SELECT * FROM " + quoted_table_name(table.schema, table.name), page);
}

std::string table_read_statement(const Table& table, std::optional<RowRange> page,
                                 const std::vector<TableColumn>& columns) {
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) select += ", ";
    append_quoted_identifier(select, columns[i].name);
  }
  // "SELECT FROM t" is a row per table row without cells: a table without columns.
  select += columns.empty() ? "FROM " : " FROM ";
  return with_page(select + quoted_table_name(table.schema, table.name), page);
}

void App::read_rows(const Table& table, std::optional<RowRange> page, RowSink& sink,
                    SessionUse use, GeneratedColumns generated) const {
  pg::Connection client = open_client(use);
  std::optional<RowConverter> converter;
  std::vector<CellValue> cells;
  try {
    const std::vector<TableColumn> columns = table_columns(client, table, generated);
    const std::string statement = table_read_statement(table, page, columns);
    sink.columns(columns);
    client.query_rows(statement, [&](const pg::Result& row) {
      if (!converter) converter.emplace(row);
      converter->convert(row, 0, cells);
      sink.row(cells);
    });
  } catch (const pg::Error& error) {
    throw to_app_error(error);
  }
}

}  // namespace fw
