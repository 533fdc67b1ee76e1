#include "app/catalog_load.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/app.hpp"
#include "app/client.hpp"
#include "platform/pg/connection.hpp"
#include "platform/runtime/memory.hpp"

namespace fw {

const char* const CATALOG_STATEMENT = R"(
        SELECT table_type, table_schema, table_name
        FROM information_schema.tables
        WHERE table_schema NOT IN ('pg_catalog', 'information_schema')
          AND table_type IN ('BASE TABLE', 'VIEW')
        ORDER BY table_schema, table_name;
    )";

// Every column of every relation outside the system schemas: one statement in place of
// one per relation. Sorted by position only, since the rows are grouped by relation here.
const char* const COLUMNS_STATEMENT =
    "SELECT table_schema, table_name, column_name FROM information_schema.columns "
    "WHERE table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY ordinal_position";

namespace {

std::string count_statement(const Table& table) {
  return "SELECT COUNT(*) FROM " + quoted_table_name(table.schema, table.name);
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

// Schema and name joined by a NUL, which neither can hold.
std::string relation_id(std::string_view schema, std::string_view name) {
  std::string id;
  id.reserve(schema.size() + 1 + name.size());
  id.append(schema).append(1, '\0').append(name);
  return id;
}

// Each relation's columns are counted first and reserved at their exact number: a list
// grown name by name would leave twice its size and its old buffers behind, for every
// relation of a large catalog.
void fill_columns(const pg::Result& rows, const std::vector<Table*>& relations) {
  if (rows.column_count() < 3) return;
  std::unordered_map<std::string, std::size_t> by_id;
  by_id.reserve(relations.size());
  for (std::size_t i = 0; i < relations.size(); ++i)
    by_id.emplace(relation_id(relations[i]->schema, relations[i]->name), i);
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  std::vector<std::size_t> owner(static_cast<std::size_t>(rows.row_count()), NONE);
  std::vector<std::size_t> counts(relations.size(), 0);
  std::string id;
  for (int row = 0; row < rows.row_count(); ++row) {
    // A name not readable as text is left out.
    if (rows.is_null(row, 0) || rows.is_null(row, 1) || rows.is_null(row, 2)) continue;
    id.assign(rows.text(row, 0)).append(1, '\0').append(rows.text(row, 1));
    const auto it = by_id.find(id);
    if (it == by_id.end()) continue;
    owner[static_cast<std::size_t>(row)] = it->second;
    ++counts[it->second];
  }
  for (std::size_t i = 0; i < relations.size(); ++i) relations[i]->columns.reserve(counts[i]);
  for (int row = 0; row < rows.row_count(); ++row) {
    const std::size_t i = owner[static_cast<std::size_t>(row)];
    if (i != NONE) relations[i]->columns.emplace_back(rows.text(row, 2));
  }
}

void fill_counts(pg::Connection& client, const std::vector<Table*>& relations) {
  // Each count has its own sync, so a failing one stays isolated; each answer is read as
  // it comes and freed, so the batch never holds them all.
  std::vector<pg::Connection::BatchItem> items;
  items.reserve(relations.size());
  for (const Table* t : relations) items.push_back({count_statement(*t), {}});
  for (Table* t : relations) t->row_count = 0;
  client.run_batch(items, [&](std::size_t i, const pg::Result* result) {
    if (result != nullptr) relations[i]->row_count = count_of(*result);
  });
}

// The type of each row that makes a relation, or empty.
std::string_view relation_type(const pg::Result& rows, int row) {
  if (rows.column_count() < 3 || rows.is_null(row, 0) || rows.is_null(row, 1) ||
      rows.is_null(row, 2))
    return {};
  return rows.text(row, 0);
}

CatalogLists relation_lists(const pg::Result& rows) {
  CatalogLists lists;
  // Reserved at their exact sizes, as the lists are kept for the whole run.
  std::size_t views = 0, tables = 0;
  for (int row = 0; row < rows.row_count(); ++row) {
    const std::string_view type = relation_type(rows, row);
    views += type == "VIEW";
    tables += type == "BASE TABLE";
  }
  lists.views.reserve(views);
  lists.tables.reserve(tables);
  for (int row = 0; row < rows.row_count(); ++row) {
    const std::string_view type = relation_type(rows, row);
    if (type != "VIEW" && type != "BASE TABLE") continue;
    Table table;
    table.schema = std::string(rows.text(row, 1));
    table.name = std::string(rows.text(row, 2));
    (type == "VIEW" ? lists.views : lists.tables).push_back(std::move(table));
  }
  return lists;
}

}  // namespace

CatalogLists load_catalog(pg::Connection& client) {
  // A lost connection fails the load with the reason it ended: the counts that did not
  // come would all read 0.
  try {
    pg::Result rows, columns;
    client.run_batch({{CATALOG_STATEMENT, {}}, {COLUMNS_STATEMENT, {}}},
                     [&](std::size_t i, const pg::Result* result) {
                       if (result != nullptr) (i == 0 ? rows : columns) = *result;
                     });
    // The pipeline keeps no error text: run the statement alone for its error.
    if (rows.raw() == nullptr) rows = client.query(CATALOG_STATEMENT);
    CatalogLists lists = relation_lists(rows);
    rows = pg::Result();
    // Tables first, then views, as the load has always counted them.
    std::vector<Table*> relations;
    relations.reserve(lists.tables.size() + lists.views.size());
    for (auto& t : lists.tables) relations.push_back(&t);
    for (auto& v : lists.views) relations.push_back(&v);
    if (columns.raw() != nullptr) fill_columns(columns, relations);
    columns = pg::Result();
    fill_counts(client, relations);
    return lists;
  } catch (const pg::Error& error) {
    throw to_app_error(error);
  }
}

void App::connect(ConnectionConfig cfg) {
  CatalogLists lists;
  {
    pg::Connection client = open_connection(cfg, SessionUse::Statements);
    lists = load_catalog(client);
  }
  Catalog loaded{cfg.host, cfg.port, cfg.database, std::move(lists.tables), std::move(lists.views)};
  config = std::move(cfg);
  catalog = std::move(loaded);
  // The load's results and the connection's buffers are freed by now, but the heap keeps
  // the pages they took (tens of megabytes for a large catalog) until a later reply
  // happens to trim it.
  runtime::trim_heaps();
}

}  // namespace fw
