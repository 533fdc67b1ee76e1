// Rows handed over one at a time as they arrive (libpq's single-row mode).
#include <libpq-fe.h>

#include "platform/pg/connection.hpp"
#include "platform/pg/copy_escape.hpp"
#include "platform/pg/statement_text.hpp"

namespace fw::pg {

void Connection::discard_replies() {
  request_cancel(raw());
  drain(raw(), PGRES_COMMAND_OK);
}

void Connection::query_rows(const std::string& sql,
                            const std::function<void(const Result&)>& on_row) {
  if (PQsendQueryParams(raw(), whole_text(sql).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) !=
      1)
    fail(Result());
  if (PQsetSingleRowMode(raw()) != 1) {
    discard_replies();
    throw Error(ErrorKind::Communication, "row-by-row reading is not available");
  }
  // As for a whole result, the last reply is the outcome, and a broken connection ends
  // the reading: the same failure (and text) as `query` gives.
  Result last;
  for (;;) {
    Result res(PQgetResult(raw()));
    if (res.raw() == nullptr) break;
    const auto status = PQresultStatus(res.raw());
    if (status == PGRES_SINGLE_TUPLE) {
      try {
        on_row(res);
      } catch (...) {
        last = Result();
        discard_replies();
        throw;
      }
      continue;
    }
    last = std::move(res);
    if (is_copy(status) || PQstatus(raw()) == CONNECTION_BAD) break;
  }
  checked(std::move(last));
}

}  // namespace fw::pg
