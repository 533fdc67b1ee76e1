#pragma once
// Result rows of the server turned into display-ready cells.
#include <string>
#include <vector>

#include "app/cell_value.hpp"

namespace pg {
class Result;
}  // namespace pg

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
  // Replaces `cells` with the cells of `row`, reusing its storage.
  void convert(const pg::Result& result, int row, std::vector<CellValue>& cells) const;

 private:
  std::vector<ColumnKind> kinds_;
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
