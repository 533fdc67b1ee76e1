#pragma once
// The three export files of a table read. Each loads back exactly: only a real SQL NULL is
// written as a null (the empty CSV field, JSON null, SQL NULL), a byte array as its hex
// text. The writers take rows as a read hands them on and build the file as they go, so
// an export holds the file and one row rather than every row's cells as well.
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

// CSV as PostgreSQL's COPY ... (FORMAT csv, HEADER) writes it: a header line of the column
// names (with the first row, or alone at the end), then one line per row, each ending with
// a line feed. NULL is the empty field and the empty text is ""; a field holding a comma,
// double quote, line feed or carriage return, or that is exactly \., is quoted with its
// double quotes doubled.
class CsvWriter final : public ExportWriter {
 public:
  void columns(const std::vector<std::string>& names) override;
  void row(std::vector<CellValue>& cells) override;
  std::string finish() override;

 private:
  std::string out_;
  bool header_written_ = false;
};

// A JSON array of one object per row, keys in ascending byte order, two-space indent; "[]"
// without rows.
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

// One "INSERT INTO ... (...) VALUES (...);" line per row into the table `schema`.`name`
// (NULL, or the text between single quotes with each quote doubled); a table without
// columns gets "INSERT INTO ... DEFAULT VALUES;" per row.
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

// `text` as a JSON string, quotes included; invalid UTF-8 from the database is replaced,
// never fatal.
void append_json_string(std::string& out, std::string_view text);

}  // namespace fw::api
