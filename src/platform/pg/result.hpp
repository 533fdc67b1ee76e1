#pragma once
// A result set owned by a shared handle, so rows can outlive the call that made them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

struct pg_result;

namespace fw::pg {

using Oid = unsigned int;

// Type identifiers of the built-in types the readers below know.
namespace type {
inline constexpr Oid BOOL = 16, BYTEA = 17, NAME = 19, INT8 = 20, INT2 = 21, INT4 = 23, TEXT = 25,
                     FLOAT4 = 700, FLOAT8 = 701, BPCHAR = 1042, VARCHAR = 1043;
}

class Result {
 public:
  Result() = default;
  explicit Result(pg_result* raw);

  int row_count() const;
  int column_count() const;
  std::string_view column_name(int column) const;
  Oid column_type(int column) const;
  bool is_null(int row, int column) const;
  // The value in the server's text form (empty for NULL).
  std::string_view text(int row, int column) const;
  // Rows affected by a command, 0 when it reports none.
  std::uint64_t affected_rows() const;

  pg_result* raw() const { return handle_.get(); }

 private:
  std::shared_ptr<pg_result> handle_;
};

}  // namespace fw::pg
