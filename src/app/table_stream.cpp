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

}  // namespace

std::string table_read_statement(const Table& table, std::optional<RowRange> page) {
  const std::string name = quoted_table_name(table.schema, table.name);
  if (!page) return "SELECT * FROM " + name;
  return fmt::format("SELECT * FROM {} LIMIT {} OFFSET {}", name, as_bigint(page->limit),
                     as_bigint(page->offset));
}

void App::read_rows(const Table& table, std::optional<RowRange> page, RowSink& sink,
                    SessionUse use) const {
  const std::string statement = table_read_statement(table, page);
  pg::Connection client = open_client(use);
  std::optional<RowConverter> converter;
  std::vector<CellValue> cells;
  try {
    client.query_rows(statement, [&](const pg::Result& row) {
      if (!converter) {
        converter.emplace(row);
        sink.columns(result_column_names(row));
      }
      converter->convert(row, 0, cells);
      sink.row(cells);
    });
  } catch (const pg::Error& error) {
    throw to_app_error(error);
  }
}

}  // namespace fw
