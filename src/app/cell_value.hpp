#pragma once
// One cell of a result and the result set that holds them.
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class CellValue {
 public:
  enum class Kind { Text, Null, Blob };

  static CellValue text(std::string value) { return CellValue(Kind::Text, std::move(value)); }
  static CellValue null() { return CellValue(Kind::Null, {}); }
  // A byte-array value, kept as the server's hex text form ("\x...").
  static CellValue blob(std::string hex) { return CellValue(Kind::Blob, std::move(hex)); }

  // The cell made a Null, or a Text or Blob of `value`, in place: a cell reused from row
  // to row keeps its storage.
  void set_null() {
    kind_ = Kind::Null;
    value_.clear();
  }
  void set(Kind kind, std::string_view value) {
    kind_ = kind;
    value_.assign(value);
  }
  std::string& set_blob() {
    kind_ = Kind::Blob;
    return value_;
  }

  Kind kind() const noexcept { return kind_; }
  bool is_text() const noexcept { return kind_ == Kind::Text; }
  bool is_null() const noexcept { return kind_ == Kind::Null; }
  bool is_blob() const noexcept { return kind_ == Kind::Blob; }

  // The text of a Text cell, the hex form of a Blob, empty for Null.
  const std::string& raw() const noexcept { return value_; }

  // What users see: the text itself, "null" for Null, "[Blob]" for Blob.
  std::string_view display_text() const noexcept {
    switch (kind_) {
      case Kind::Text: return value_;
      case Kind::Null: return "null";
      case Kind::Blob: return "[Blob]";
    }
    return value_;
  }

  friend bool operator==(const CellValue&, const CellValue&) = default;

 private:
  CellValue(Kind kind, std::string value) : kind_(kind), value_(std::move(value)) {}
  Kind kind_;
  std::string value_;
};

struct QueryResult {
  std::vector<std::string> columns;          // names from the first row; empty without rows
  std::vector<std::vector<CellValue>> rows;  // one cell per column, in column order
};

}  // namespace fw
