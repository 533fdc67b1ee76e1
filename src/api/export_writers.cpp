#include "api/export_writers.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "app/catalog.hpp"
#include "api/json_text.hpp"
#include "platform/utf8/byte_scan.hpp"

namespace fw::api {

namespace {

// Characters that make a CSV field quoted, as PostgreSQL's COPY writes them: the
// delimiter, the quote and both line ends (a reader takes any of them as the end of a line
// or a field).
constexpr auto CSV_SPECIAL = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {',', '"', '\n', '\r'}) table[c] = true;
  return table;
}();

// The empty text is quoted so that it differs from NULL, the empty field; "\\." is quoted
// so that a line holding only it is not read as COPY's end-of-data marker.
bool needs_quotes(std::string_view text) {
  if (text.empty() || text == "\\.") return true;
  for (unsigned char c : text)
    if (CSV_SPECIAL[c]) return true;
  return false;
}

void append_csv_text(std::string& out, std::string_view text) {
  if (!needs_quotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// NULL is the empty field; a byte array is written as its hex text so the file carries
// the data.
void append_csv_field(std::string& out, const CellValue& cell) {
  if (!cell.is_null()) append_csv_text(out, cell.raw());
}

// The members of a row object in key order; a repeated column name keeps its last cell.
std::vector<std::size_t> member_order(const std::vector<std::string>& columns) {
  std::vector<std::size_t> order(columns.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return columns[a] < columns[b]; });
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && columns[order[i]] == columns[order[i + 1]]) continue;
    kept.push_back(order[i]);
  }
  return kept;
}

void append_json_cell(std::string& out, const CellValue& cell) {
  if (cell.is_null()) {
    out += "null";
  } else {
    append_json_string(out, cell.raw());
  }
}

// One row's object as a member of the pretty-printed array.
void append_object(std::string& out,
                   const std::vector<std::pair<std::size_t, std::string>>& members,
                   const std::vector<CellValue>& row) {
  if (members.empty()) {
    out += "{}";
    return;
  }
  out += "{\n";
  for (const auto& [column, key] : members) {
    out += key;
    // A short row (never from the database) reads as nulls rather than out of range.
    if (column < row.size()) {
      append_json_cell(out, row[column]);
    } else {
      out += "null";
    }
  }
  out += "\n  }";
}

}  // namespace

void append_sql_literal(std::string& out, const CellValue& cell) {
  if (cell.is_null()) {
    out += "NULL";
    return;
  }
  const std::string& text = cell.raw();
  // The first quote or backslash: the characters a literal doubles.
  const std::size_t first = utf8::scan::find_either(text, '\'', '\\');
  if (first == text.size()) {
    out += '\'';
    out += text;
    out += '\'';
    return;
  }
  out += text.find('\\', first) != std::string::npos ? "E'" : "'";
  std::size_t from = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] != '\'' && text[i] != '\\') continue;
    out.append(text, from, i + 1 - from);
    out += text[i];
    from = i + 1;
  }
  out.append(text, from);
  out += '\'';
}

void CsvWriter::columns(const std::vector<TableColumn>& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out_ += ',';
    append_csv_text(out_, columns[i].name);
  }
  out_ += '\n';
}

void CsvWriter::row(std::vector<CellValue>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out_ += ',';
    append_csv_field(out_, cells[i]);
  }
  out_ += '\n';
}

void JsonWriter::columns(const std::vector<TableColumn>& columns) {
  std::vector<std::string> names;
  for (const TableColumn& column : columns) names.push_back(column.name);
  members_.clear();
  for (const std::size_t column : member_order(names)) {
    std::string key = members_.empty() ? "    " : ",\n    ";
    append_json_string(key, names[column]);
    key += ": ";
    members_.emplace_back(column, std::move(key));
  }
}

void JsonWriter::row(std::vector<CellValue>& cells) {
  out_ += any_row_ ? ",\n  " : "[\n  ";
  any_row_ = true;
  append_object(out_, members_, cells);
}

void JsonWriter::finish() { out_ += any_row_ ? "\n]" : "[]"; }

SqlWriter::SqlWriter(const std::string& schema, const std::string& name)
    : table_(quoted_table_name(schema, name)) {}

void SqlWriter::columns(const std::vector<TableColumn>& columns) {
  prefix_ = "INSERT INTO " + table_;
  // "()" is no column list to PostgreSQL: a row of a table without columns is its defaults.
  if (columns.empty()) {
    prefix_ += " DEFAULT VALUES";
    return;
  }
  prefix_ += " (";
  bool identity = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) prefix_ += ", ";
    append_quoted_identifier(prefix_, columns[i].name);
    identity = identity || columns[i].identity;
  }
  // Without it a GENERATED ALWAYS identity refuses the values the file carries.
  prefix_ += identity ? ") OVERRIDING SYSTEM VALUE VALUES (" : ") VALUES (";
}

void SqlWriter::row(std::vector<CellValue>& cells) {
  out_ += prefix_;
  if (cells.empty()) {
    out_ += ";\n";
    return;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out_ += ", ";
    append_sql_literal(out_, cells[i]);
  }
  out_ += ");\n";
}

}  // namespace fw::api
