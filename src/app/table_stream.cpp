#include "app/table_stream.hpp"

#include <fmt/format.h>

#include <charconv>

#include "app/app.hpp"
#include "app/cancellation.hpp"
#include "app/client.hpp"
#include "app/row_conversion.hpp"
#include "platform/pg/connection.hpp"
#include "platform/pg/copy_text.hpp"

namespace fw {

namespace {

// The server takes LIMIT and OFFSET as bigint; larger counts mean "all rows" and "past
// the end" alike, so they are capped rather than refused as out of range.
std::uint64_t as_bigint(std::uint64_t n) {
  constexpr std::uint64_t BIGINT_MAX = 9223372036854775807u;
  return n > BIGINT_MAX ? BIGINT_MAX : n;
}

std::string with_page(std::string select, RelationKind kind, std::optional<RowRange> page) {
  if (!page) return select;
  if (kind == RelationKind::View) {
    // The planner plans a query for the rows that its LIMIT and OFFSET ask for, so a
    // view's query can get another plan for each page (say an index-ordered
    // GroupAggregate for the first, a HashAggregate for a later one), each giving the
    // rows in another order: the pages would repeat some rows and leave others out. A
    // materialized CTE is planned for all of its rows whatever the page, the Limit above
    // it bounds no sort inside it, and it is still read only as far as the page needs.
    // A table's pages are a plain scan, which has one plan, and keep the plain statement.
    select = "WITH page_source AS MATERIALIZED (" + select + ") SELECT * FROM page_source";
  }
  return fmt::format("{} LIMIT {} OFFSET {}", select, as_bigint(page->limit),
                     as_bigint(page->offset));
}

// The relation's columns in order, as the server's catalog has them now; the name is a
// parameter, read the way the server reads a quoted name. A column's type is followed
// through domains to the type they are based on, as the server describes a result.
constexpr const char* COLUMNS_STATEMENT =
    "SELECT a.attname, a.attidentity <> '', a.attgenerated <> '',"
    " (WITH RECURSIVE chain(oid) AS (SELECT a.atttypid UNION ALL SELECT t.typbasetype"
    " FROM pg_catalog.pg_type t JOIN chain ON t.oid = chain.oid WHERE t.typtype = 'd')"
    " SELECT chain.oid FROM chain JOIN pg_catalog.pg_type t ON t.oid = chain.oid"
    " WHERE t.typtype <> 'd')"
    " FROM pg_catalog.pg_attribute a"
    " WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";

unsigned int type_oid(std::string_view text) {
  unsigned int oid = 0;
  std::from_chars(text.data(), text.data() + text.size(), oid);
  return oid;
}

std::vector<TableColumn> table_columns(pg::Connection& client, const Table& table,
                                       GeneratedColumns generated) {
  const pg::Result result =
      client.query(COLUMNS_STATEMENT, {quoted_table_name(table.schema, table.name)});
  std::vector<TableColumn> columns;
  for (int row = 0; row < result.row_count(); ++row) {
    TableColumn column{std::string(result.text(row, 0)), result.text(row, 1) == "t",
                       result.text(row, 2) == "t", type_oid(result.text(row, 3))};
    if (column.generated && generated == GeneratedColumns::LeftOut) continue;
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace

std::string table_read_statement(const Table& table, RelationKind kind,
                                 std::optional<RowRange> page) {
  return with_page("SELECT * FROM " + quoted_table_name(table.schema, table.name), kind, page);
}

std::string table_read_statement(const Table& table, RelationKind kind,
                                 std::optional<RowRange> page,
                                 const std::vector<TableColumn>& columns) {
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) select += ", ";
    append_quoted_identifier(select, columns[i].name);
  }
  // "SELECT FROM t" is a row per table row without cells: a table without columns.
  select += columns.empty() ? "FROM " : " FROM ";
  return with_page(select + quoted_table_name(table.schema, table.name), kind, page);
}

void App::read_rows(const Table& table, std::optional<RowRange> page, RowSink& sink, SessionUse use,
                    GeneratedColumns generated, Cancellation* cancel) const {
  stop_if_cancelled(cancel);
  pg::Connection client = open_client(use);
  const pg::CancelScope cancellable(cancel, client);
  try {
    const std::vector<TableColumn> columns = table_columns(client, table, generated);
    stop_if_cancelled(cancel);
    std::vector<pg::Oid> types;
    for (const TableColumn& column : columns) types.push_back(column.type);
    const RowConverter converter(types);
    // COPY hands the rows over in one stream rather than as a result each, which costs
    // the client a good deal less per row; the values are the same texts.
    const std::string statement =
        "COPY (" + table_read_statement(table, kind_of(table), page, columns) + ") TO STDOUT";
    sink.columns(columns);
    pg::CopyTextRow fields;
    std::vector<CellValue> cells;
    client.copy_out(statement, [&](std::string_view line) {
      if (!fields.read(line, columns.size()))
        throw pg::Error(pg::ErrorKind::Communication,
                        "a row of the copy did not match its columns");
      converter.convert(fields, cells);
      sink.row(cells);
    });
  } catch (const pg::Error& error) {
    throw to_app_error(error);
  }
}

}  // namespace fw
