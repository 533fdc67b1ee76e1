// The data of a COPY to the client, message by message as libpq receives it.
#include <libpq-fe.h>

#include <memory>

#include "platform/pg/connection.hpp"
#include "platform/pg/copy_escape.hpp"
#include "platform/pg/statement_text.hpp"

namespace fw::pg {

namespace {

struct FreeCopyData {
  void operator()(char* data) const noexcept { PQfreemem(data); }
};

}  // namespace

void Connection::copy_out(const std::string& sql,
                          const std::function<void(std::string_view)>& on_data) {
  if (PQsendQueryParams(raw(), whole_text(sql).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) !=
      1)
    fail(Result());
  Result first(PQgetResult(raw()));
  if (first.raw() != nullptr && PQresultStatus(first.raw()) == PGRES_COPY_OUT) {
    first = Result();
    for (;;) {
      char* data = nullptr;
      const int size = PQgetCopyData(raw(), &data, 0);
      if (size == -1) break;  // the copy is over; its outcome is the result that follows
      if (size < 0) fail(Result());
      const std::unique_ptr<char, FreeCopyData> owned(data);
      try {
        on_data(std::string_view(data, static_cast<std::size_t>(size)));
      } catch (...) {
        drain(raw(), PGRES_COPY_OUT);
        throw;
      }
    }
  }
  // The last result is the outcome, as for `query`; a broken connection ends the reading.
  Result last = std::move(first);
  for (;;) {
    Result next(PQgetResult(raw()));
    if (next.raw() == nullptr) break;
    last = std::move(next);
    if (is_copy(PQresultStatus(last.raw())) || PQstatus(raw()) == CONNECTION_BAD) break;
  }
  checked(std::move(last));
}

}  // namespace fw::pg
