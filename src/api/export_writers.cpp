#include "api/export_writers.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "app/catalog.hpp"
#include "platform/utf8/utf8.hpp"

namespace fw::api {

namespace {

// Characters that make a CSV field quoted; a lone carriage return, blanks and the empty
// text do not.
constexpr auto CSV_SPECIAL = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {',', '"', '\n'}) table[c] = true;
  return table;
}();

bool needs_quotes(const std::string& text) {
  for (unsigned char c : text)
    if (CSV_SPECIAL[c]) return true;
  return false;
}

// A cell's display text, except that a byte array is written as its hex text so the
// file carries the data.
void append_csv_field(std::string& out, const CellValue& cell) {
  static const std::string null_text = "null";
  const std::string& text = cell.is_null() ? null_text : cell.raw();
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

void append_csv_text(std::string& out, const std::string& text) {
  append_csv_field(out, CellValue::text(text));
}

// Frees a written row at once: a large export then never holds its cells and the
// whole file together.
void release(std::vector<CellValue>& row) { std::vector<CellValue>().swap(row); }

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

void append_object(std::string& out, const std::vector<std::string>& columns, const std::vector<CellValue>& row,
                   const std::vector<std::size_t>& order, bool pretty) {
  if (order.empty()) {
    out += "{}";
    return;
  }
  out += pretty ? "{\n" : "{";
  bool first = true;
  for (std::size_t i : order) {
    if (!first) out += pretty ? ",\n" : ",";
    first = false;
    if (pretty) out += "    ";
    append_json_string(out, columns[i]);
    out += pretty ? ": " : ":";
    // A short row (never from the database) reads as nulls rather than out of range.
    if (i < row.size()) {
      append_json_cell(out, row[i]);
    } else {
      out += "null";
    }
  }
  out += pretty ? "\n  }" : "}";
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\b': out += "\\b"; ++i; continue;
      case '\f': out += "\\f"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (c < 0x20) {
      out += "\\u00";
      out += HEX[c >> 4];
      out += HEX[c & 0xf];
      ++i;
      continue;
    }
    const utf8::Sequence s = utf8::read(text, i);
    if (s.form == utf8::Form::whole) {
      out.append(text.data() + i, s.size);
      i += s.size;
    } else {
      utf8::append(out, utf8::REPLACEMENT_CHARACTER);  // for a byte that starts no valid sequence
      ++i;
    }
  }
  out += '"';
}

std::string csv_field(const CellValue& cell) {
  std::string out;
  append_csv_field(out, cell);
  return out;
}

void CsvWriter::columns(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out_ += ',';
    append_csv_text(out_, names[i]);
  }
  out_ += '\n';
  header_written_ = true;
}

void CsvWriter::row(std::vector<CellValue>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out_ += ',';
    append_csv_field(out_, cells[i]);
  }
  out_ += '\n';
}

std::string CsvWriter::finish() {
  if (!header_written_) columns({});  // no rows: the header line of no columns
  return std::move(out_);
}

std::string write_csv(QueryResult result) {
  // Enough for the whole file unless many fields hold double quotes: a large export is
  // then allocated once.
  std::size_t size = 1;
  for (const auto& name : result.columns) size += name.size() + 3;
  for (const auto& row : result.rows) {
    size += 1;
    for (const CellValue& cell : row) size += cell.raw().size() + 3;
  }
  CsvWriter writer;
  writer.reserve(size);
  writer.columns(result.columns);
  for (auto& row : result.rows) {
    writer.row(row);
    release(row);
  }
  return writer.finish();
}

std::string row_to_json_object(const std::vector<std::string>& columns, const std::vector<CellValue>& row) {
  std::string out;
  append_object(out, columns, row, member_order(columns), false);
  return out;
}

void JsonWriter::columns(const std::vector<std::string>& names) {
  columns_ = names;
  order_ = member_order(columns_);
}

void JsonWriter::row(std::vector<CellValue>& cells) {
  out_ += any_row_ ? ",\n  " : "[\n  ";
  any_row_ = true;
  append_object(out_, columns_, cells, order_, true);
}

std::string JsonWriter::finish() {
  out_ += any_row_ ? "\n]" : "[]";
  return std::move(out_);
}

std::string write_json(QueryResult result) {
  JsonWriter writer;
  writer.columns(result.columns);
  for (auto& row : result.rows) {
    writer.row(row);
    release(row);
  }
  return writer.finish();
}

std::string sql_literal(const CellValue& cell) {
  if (cell.is_null()) return "NULL";
  std::string out = "'";
  for (char c : cell.raw()) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::vector<std::string> quote_identifiers(const std::vector<std::string>& columns) {
  std::vector<std::string> out;
  out.reserve(columns.size());
  for (const std::string& name : columns) {
    std::string q = "\"";
    for (char c : name) {
      if (c == '"') q += '"';
      q += c;
    }
    out.push_back(q + "\"");
  }
  return out;
}

SqlWriter::SqlWriter(const std::string& schema, const std::string& name)
    : table_(quoted_table_name(schema, name)) {}

void SqlWriter::columns(const std::vector<std::string>& names) {
  prefix_ = "INSERT INTO " + table_ + " (";
  const auto quoted = quote_identifiers(names);
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (i > 0) prefix_ += ", ";
    prefix_ += quoted[i];
  }
  prefix_ += ") VALUES (";
}

void SqlWriter::row(std::vector<CellValue>& cells) {
  out_ += prefix_;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out_ += ", ";
    out_ += sql_literal(cells[i]);
  }
  out_ += ");\n";
}

std::string SqlWriter::finish() { return std::move(out_); }

std::string write_sql(const std::string& schema, const std::string& name, QueryResult result) {
  SqlWriter writer(schema, name);
  writer.columns(result.columns);
  for (auto& row : result.rows) {
    writer.row(row);
    release(row);
  }
  return writer.finish();
}

}  // namespace fw::api
