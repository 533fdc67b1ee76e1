#pragma once
// The fields of a row as COPY ... TO STDOUT writes it in its text format: fields split by
// a tab, the row ended by a line feed, \N for NULL, and a backslash before the characters
// that stand for themselves no longer (\b \f \n \r \t \v \\, octal \ddd, \xhh).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fw::pg {

class CopyTextRow {
 public:
  // Reads `line` as a row of `columns` fields; false when it holds another number of
  // fields. A field without a backslash stays a view into `line`, so the line must
  // outlive the reading of its fields.
  bool read(std::string_view line, std::size_t columns);

  bool is_null(std::size_t field) const { return nulls_[field]; }
  // The field's text, empty for NULL.
  std::string_view text(std::size_t field) const { return texts_[field]; }

 private:
  std::vector<std::string_view> texts_;
  std::vector<bool> nulls_;
  std::vector<std::string> unescaped_;  // per field, reused from row to row
};

}  // namespace fw::pg
