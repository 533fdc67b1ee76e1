#pragma once
// The three export files of a result set. Only a real SQL NULL is written as a null (an
// empty CSV field, JSON null, SQL NULL); a byte array is written as its hex text. Each
// writer takes the result by value and frees its rows as they are written, so the cells
// and the file are not held whole together.
#include <string>
#include <string_view>
#include <vector>

#include "app/cell_value.hpp"

namespace fw::api {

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
