#pragma once
// The three export files of a table read. Each loads back exactly: only a real SQL NULL is
// written as a null (the empty CSV field, JSON null, SQL NULL), a byte array as its hex
// text. The writers take rows as a read hands them on and build the file as they go; the
// caller takes what is written now and then, so an export holds a piece of the file.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/cell_value.hpp"
#include "app/table_stream.hpp"

namespace fw::api {

// A file built row by row.
class ExportWriter : public RowSink {
 public:
  // The bytes written since the last call. The next bytes go into as much room again, so
  // a file written piece by piece is not grown piece by piece.
  std::string take() {
    std::string taken = std::exchange(out_, {});
    out_.reserve(taken.capacity());
    return taken;
  }
  std::size_t pending() const { return out_.size(); }
  // Room for this many bytes before the first `take`.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  // Ends the file once the last row is in; `take` then gives its last bytes.
  virtual void finish() {}

 protected:
  std::string out_;
};

// CSV as PostgreSQL's COPY ... (FORMAT csv, HEADER) writes it: a header line of the column
// names (with the first row, or alone at the end), then one line per row, each ending with
// a line feed. NULL is the empty field and the empty text is ""; a field holding a comma,
// double quote, line feed or carriage return, or that is exactly \., is quoted with its
// double quotes doubled.
class CsvWriter final : public ExportWriter {
 public:
  void columns(const std::vector<TableColumn>& columns) override;
  void row(std::vector<CellValue>& cells) override;
};

// A JSON array of one object per row, keys in ascending byte order, two-space indent; "[]"
// without rows. Strings as every JSON reply writes them.
class JsonWriter final : public ExportWriter {
 public:
  void columns(const std::vector<TableColumn>& columns) override;
  void row(std::vector<CellValue>& cells) override;
  void finish() override;

 private:
  // Per member in key order: its column and the text before its value (the comma and line
  // feed after the member before it, the indent, the key and ": ").
  std::vector<std::pair<std::size_t, std::string>> members_;
  bool any_row_ = false;
};

// One "INSERT INTO ... (...) VALUES (...);" line per row into the table `schema`.`name`,
// with OVERRIDING SYSTEM VALUE when a column is an identity, so the same values go back
// in. A value is NULL or the text between single quotes with each quote doubled, as E'...'
// with its backslashes doubled too when it holds one: that means the same text whether or
// not the loading session has standard_conforming_strings on. A table without columns gets
// "INSERT INTO ... DEFAULT VALUES;" per row.
class SqlWriter final : public ExportWriter {
 public:
  SqlWriter(const std::string& schema, const std::string& name);
  void columns(const std::vector<TableColumn>& columns) override;
  void row(std::vector<CellValue>& cells) override;

 private:
  std::string table_;
  std::string prefix_;
};

// The SQL literal of a cell, as the SQL file writes it.
void append_sql_literal(std::string& out, const CellValue& cell);

}  // namespace fw::api
