#include "app/catalog.hpp"

namespace fw {

std::string table_key(const Table& table) { return table.schema + "." + table.name; }

std::string table_label(const Table& table) {
  return table.schema == "public" ? table.name : table_key(table);
}

namespace {
void append_quoted(std::string& out, const std::string& ident) {
  out += '"';
  for (char c : ident) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}
}  // namespace

std::string quoted_table_name(const std::string& schema, const std::string& name) {
  std::string out;
  out.reserve(schema.size() + name.size() + 5);
  append_quoted(out, schema);
  out += '.';
  append_quoted(out, name);
  return out;
}

}  // namespace fw
