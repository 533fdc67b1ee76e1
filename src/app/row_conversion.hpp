#pragma once
// Result rows of the server turned into display-ready cells.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/cell_value.hpp"

namespace fw::pg {
class Result;
class CopyTextRow;
using Oid = unsigned int;
}  // namespace fw::pg

namespace fw {

// The cells of one row, one per column. Never fails: int4/int8 as decimal text, float4/
// float8 in their shortest positional form ("0.1", "-0", "NaN", "inf"), bool as "true"/
// "false", bytea as a Blob of its hex text (also when the session sends the escape form),
// NULL as Null, every other type as the text the server sent for it.
std::vector<CellValue> row_to_cells(const pg::Result& result, int row);

// How the cells of one column are read; fixed by the column's type.
enum class ColumnKind : unsigned char;

// `row_to_cells` for many results of one row description (the rows of one statement read
// as they arrive): the column types are looked up once, from the first.
class RowConverter {
 public:
  explicit RowConverter(const pg::Result& description);
  // For rows of columns of these types (a domain's base type, as the server describes a
  // result's columns), such as the rows of a COPY.
  explicit RowConverter(const std::vector<pg::Oid>& types);
  // Replaces `cells` with the cells of `row`, reusing its storage.
  void convert(const pg::Result& result, int row, std::vector<CellValue>& cells) const;
  void convert(const pg::CopyTextRow& row, std::vector<CellValue>& cells) const;

 private:
  std::vector<ColumnKind> kinds_;
};

// The display texts of a row's cells (what `row_to_cells` then `display_text` give) without
// making the cells, for rows written straight into a reply as they arrive. Built from the
// first row of a result like RowConverter.
class RowTexts {
 public:
  explicit RowTexts(const pg::Result& description);
  // One text per column; they point into `result` or into this object and stay valid
  // until the next call or until `result` is gone.
  std::span<const std::string_view> texts(const pg::Result& result, int row);

 private:
  std::vector<ColumnKind> kinds_;
  std::vector<std::string_view> texts_;
  std::vector<std::string> scratch_;  // a float's text when the server's needs rewriting
};

// The result's column names in column order; duplicates stay.
std::vector<std::string> result_column_names(const pg::Result& result);

// Every row converted; the column names only when at least one row came back.
QueryResult to_query_result(const pg::Result& result);

// The shortest text that reads back as exactly this value of its own width, positional,
// never with an exponent.
std::string float_text(float value);
std::string float_text(double value);

}  // namespace fw
