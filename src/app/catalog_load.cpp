#include "app/catalog_load.hpp"

#include <charconv>

#include "app/app.hpp"
#include "app/client.hpp"
#include "platform/pg/connection.hpp"

namespace fw {

const char* const CATALOG_STATEMENT = R"(
        SELECT table_type, table_schema, table_name
        FROM information_schema.tables
        WHERE table_schema NOT IN ('pg_catalog', 'information_schema')
          AND table_type IN ('BASE TABLE', 'VIEW')
        ORDER BY table_schema, table_name;
    )";

const char* const COLUMNS_STATEMENT =
    "SELECT column_name FROM information_schema.columns WHERE table_schema = $1 AND "
    "table_name = $2 ORDER BY ordinal_position";

namespace {

constexpr const char* COLUMNS_PREPARED = "fw_column_names";

std::string count_statement(const std::string& schema, const std::string& name) {
  return "SELECT COUNT(*) FROM " + quoted_table_name(schema, name);
}

// The count of a one-row, one-column result; 0 for anything else.
std::uint64_t count_of(const pg::Result& result) {
  if (result.row_count() != 1 || result.column_count() < 1 || result.is_null(0, 0)) return 0;
  const std::string_view text = result.text(0, 0);
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 0) return 0;
  return static_cast<std::uint64_t>(n);
}

std::vector<std::string> names_of(const pg::Result& result) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(result.row_count()));
  for (int row = 0; row < result.row_count(); ++row) {
    if (result.is_null(row, 0)) continue;  // not readable as text
    names.emplace_back(result.text(row, 0));
  }
  return names;
}

void fill_relations(pg::Connection& client, std::vector<Table*>& relations) {
  // The column statement is planned once; every statement is pipelined with its own
  // sync, so a failing count stays isolated and the load costs few round trips.
  bool prepared = true;
  try {
    client.prepare(COLUMNS_PREPARED, COLUMNS_STATEMENT, 2);
  } catch (const pg::Error&) {
    prepared = false;
  }
  std::vector<pg::Connection::BatchItem> items;
  items.reserve(relations.size() * 2);
  for (const Table* t : relations) {
    items.push_back({count_statement(t->schema, t->name), {}, {}});
    if (prepared) {
      items.push_back({{}, COLUMNS_PREPARED, {t->schema, t->name}});
    } else {
      items.push_back({COLUMNS_STATEMENT, {}, {t->schema, t->name}});
    }
  }
  std::vector<pg::Connection::BatchOutcome> outcomes;
  try {
    outcomes = client.run_batch(items);
  } catch (const pg::Error&) {
    outcomes.assign(items.size(), {});
  }
  for (std::size_t i = 0; i < relations.size(); ++i) {
    const auto& count = outcomes[2 * i];
    const auto& cols = outcomes[2 * i + 1];
    relations[i]->row_count = count.ok ? count_of(count.result) : 0;
    relations[i]->columns = cols.ok ? names_of(cols.result) : std::vector<std::string>{};
  }
}

}  // namespace

std::uint64_t count_rows(pg::Connection& client, const std::string& schema,
                         const std::string& name) {
  try {
    return count_of(client.query_one(count_statement(schema, name)));
  } catch (const pg::Error&) {
    return 0;
  }
}

std::vector<std::string> column_names(pg::Connection& client, const std::string& schema,
                                      const std::string& name) {
  try {
    return names_of(client.query(COLUMNS_STATEMENT, {schema, name}));
  } catch (const pg::Error&) {
    return {};
  }
}

CatalogLists load_catalog(pg::Connection& client) {
  pg::Result rows;
  try {
    rows = client.query(CATALOG_STATEMENT);
  } catch (const pg::Error& error) {
    throw to_app_error(error);
  }
  CatalogLists lists;
  for (int row = 0; row < rows.row_count(); ++row) {
    if (rows.column_count() < 3 || rows.is_null(row, 0) || rows.is_null(row, 1) ||
        rows.is_null(row, 2)) {
      continue;
    }
    Table table;
    table.schema = std::string(rows.text(row, 1));
    table.name = std::string(rows.text(row, 2));
    const std::string_view type = rows.text(row, 0);
    if (type == "VIEW") {
      lists.views.push_back(std::move(table));
    } else if (type == "BASE TABLE") {
      lists.tables.push_back(std::move(table));
    }
  }
  // Tables first, then views, as the load has always counted them.
  std::vector<Table*> relations;
  for (auto& t : lists.tables) relations.push_back(&t);
  for (auto& v : lists.views) relations.push_back(&v);
  fill_relations(client, relations);
  return lists;
}

void App::connect(ConnectionConfig cfg) {
  pg::Connection client = open_connection(cfg);
  CatalogLists lists = load_catalog(client);
  Catalog loaded{cfg.host, cfg.port, cfg.database, std::move(lists.tables), std::move(lists.views)};
  config = std::move(cfg);
  catalog = std::move(loaded);
}

}  // namespace fw
