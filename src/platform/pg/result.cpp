/*
 * Wraps a libpq result in a shared handle that calls PQclear when the last copy goes. Only the row
 * and column counts check for an empty handle and give 0 for it; the other readers hand the handle
 * to libpq as it is.
 */
#include "platform/pg/result.hpp"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

namespace fw::pg {

Result::Result(pg_result* raw) : handle_(raw, PQclear) {}

int Result::row_count() const { return handle_ ? PQntuples(handle_.get()) : 0; }
int Result::column_count() const { return handle_ ? PQnfields(handle_.get()) : 0; }

std::string_view Result::column_name(int column) const {
  const char* name = PQfname(handle_.get(), column);
  return name ? std::string_view(name) : std::string_view();
}

Oid Result::column_type(int column) const { return PQftype(handle_.get(), column); }

bool Result::is_null(int row, int column) const {
  return PQgetisnull(handle_.get(), row, column) != 0;
}

// Views the result's own storage, valid while any copy of this Result lives.
std::string_view Result::text(int row, int column) const {
  return std::string_view(PQgetvalue(handle_.get(), row, column),
                          static_cast<std::size_t>(PQgetlength(handle_.get(), row, column)));
}

std::uint64_t Result::affected_rows() const {
  const char* tuples = PQcmdTuples(handle_.get());
  std::uint64_t n = 0;
  // Leaves n at 0 when the text is empty or does not start with digits.
  if (tuples != nullptr) std::from_chars(tuples, tuples + std::strlen(tuples), n);
  return n;
}

}  // namespace fw::pg
