#include "platform/pg/failure.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <string_view>

namespace fw::pg {

namespace {

std::string field(const pg_result* res, int code) {
  const char* v = PQresultErrorField(res, code);
  return v ? v : "";
}

}  // namespace

// A server that ends a session says why first ("FATAL:  terminating connection due to
// administrator command") and then closes; libpq keeps that line only in the connection's
// message, ahead of its own guess that the server "closed the connection unexpectedly".
// The server's reason is the better text, when there is one.
std::string closing_reason(pg_conn* conn) {
  const std::string_view all = PQerrorMessage(conn);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    // A server's message: its severity in capitals, a colon and two blanks.
    const std::size_t colon = line.find(":  ");
    if (colon != std::string_view::npos && colon > 0 &&
        std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
          return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
        })) {
      return std::string(line.substr(colon + 3));
    }
    start = end + 1;
  }
  return std::string(all);
}

Error failure_of(pg_conn* conn, const pg_result* res) {
  if (res != nullptr && PQresultErrorField(res, PG_DIAG_SQLSTATE) != nullptr &&
      PQresultErrorField(res, PG_DIAG_SEVERITY) != nullptr) {
    return Error(Error::ServerFields{field(res, PG_DIAG_SEVERITY), field(res, PG_DIAG_SQLSTATE),
                                     field(res, PG_DIAG_MESSAGE_PRIMARY),
                                     field(res, PG_DIAG_MESSAGE_DETAIL),
                                     field(res, PG_DIAG_MESSAGE_HINT)});
  }
  if (PQstatus(conn) == CONNECTION_BAD) return Error(ErrorKind::Closed, closing_reason(conn));
  std::string message = res != nullptr ? PQresultErrorMessage(res) : "";
  if (message.empty()) message = PQerrorMessage(conn);
  return Error(ErrorKind::Communication, message);
}

}  // namespace fw::pg
