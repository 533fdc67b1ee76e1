/*
 * Builds catalog keys, display labels and double-quoted SQL identifiers for generated statements.
 */
#include "app/catalog.hpp"

namespace fw {

std::string table_key(const Table& table) { return table.schema + "." + table.name; }

std::string table_label(const Table& table) {
  return table.schema == "public" ? table.name : table_key(table);
}

void append_quoted_identifier(std::string& out, std::string_view name) {
  out += '"';
  for (char c : name) {
    // An inner quote is written twice, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string quoted_identifier(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  append_quoted_identifier(out, name);
  return out;
}

std::string quoted_table_name(const std::string& schema, const std::string& name) {
  std::string out;
  // Reserves room for the four quotes and the dot; names holding quotes still grow past it.
  out.reserve(schema.size() + name.size() + 5);
  append_quoted_identifier(out, schema);
  out += '.';
  append_quoted_identifier(out, name);
  return out;
}

}  // namespace fw
