#pragma once
// The database-side records of a run: what to connect to and what the catalog holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct ConnectionConfig {
  std::string host;
  std::uint16_t port = 0;
  std::string database;
  std::string user;
  std::string password;  // empty means none
};

struct Table {
  std::string name;
  std::string schema;
  std::string sql;                         // never filled
  std::optional<std::uint64_t> row_count;  // set at load; 0 when the count failed
  std::vector<std::string> columns;        // ordinal order; empty when the query failed
};

struct Catalog {
  std::string host;
  std::uint16_t port = 0;
  std::string database;
  std::vector<Table> tables;
  std::vector<Table> views;
};

// "{schema}.{name}": how the terminal UI finds catalog tables.
std::string table_key(const Table& table);
// The name alone in schema "public", else the key.
std::string table_label(const Table& table);
// An SQL identifier between double quotes, every double quote inside doubled: the one
// quoting of names in generated SQL.
std::string quoted_identifier(std::string_view name);
void append_quoted_identifier(std::string& out, std::string_view name);
// "\"schema\".\"name\"" with inner double quotes doubled.
std::string quoted_table_name(const std::string& schema, const std::string& name);

}  // namespace fw
