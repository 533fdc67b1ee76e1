#pragma once
// The three export files of a result set. Only a real SQL NULL is written as a null (an
// empty CSV field, JSON null, SQL NULL); a byte array is written as its hex text. The
// writers take rows as a read hands them on and build the file as they go, so an export
// holds the file and one row rather than every row's cells as well.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/cell_value.hpp"
#include "app/table_stream.hpp"

namespace fw::api {

// A file built row by row; `finish` gives it once the last row is in.
class ExportWriter : public RowSink {
 public:
  virtual std::string finish() = 0;
};

// Header line (written with the first row, or alone at the end) and one line per row.
class CsvWriter final : public ExportWriter {
 public:
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  void columns(const std::vector<std::string>& names) override;
  void row(std::vector<CellValue>& cells) override;
  std::string finish() override;

 private:
  std::string out_;
  bool header_written_ = false;
};

// "[]" without rows, else one pretty-printed object per row with its keys sorted.
class JsonWriter final : public ExportWriter {
 public:
  void columns(const std::vector<std::string>& names) override;
  void row(std::vector<CellValue>& cells) override;
  std::string finish() override;

 private:
  std::string out_;
  std::vector<std::string> columns_;
  std::vector<std::size_t> order_;
  bool any_row_ = false;
};

// One INSERT line per row into the table `schema`.`name`.
class SqlWriter final : public ExportWriter {
 public:
  SqlWriter(const std::string& schema, const std::string& name);
  void columns(const std::vector<std::string>& names) override;
  void row(std::vector<CellValue>& cells) override;
  std::string finish() override;

 private:
  std::string table_;
  std::string prefix_;
  std::string out_;
};

// One CSV field: NULL is the empty field, the empty text is "" so the two differ; a text
// holding a comma, double quote, line feed or carriage return is quoted.
std::string csv_field(const CellValue& cell);
// Header line and one line per row, each ending with a line feed.
std::string write_csv(QueryResult result);

// A JSON array of one object per row, keys in ascending byte order, two-space indent.
// Invalid UTF-8 from the database is replaced, never fatal.
std::string write_json(QueryResult result);
// One row's object, compact (the members as write_json orders them).
std::string row_to_json_object(const std::vector<std::string>& columns, const std::vector<CellValue>& row);

std::string sql_literal(const CellValue& cell);
std::vector<std::string> quote_identifiers(const std::vector<std::string>& columns);
// One "INSERT INTO ... VALUES (...);" line per row.
std::string write_sql(const std::string& schema, const std::string& name, QueryResult result);

// `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace fw::api
