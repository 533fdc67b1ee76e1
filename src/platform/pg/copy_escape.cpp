#include "platform/pg/copy_escape.hpp"

#include <libpq-fe.h>
#include <sys/socket.h>

#include "platform/pg/result.hpp"

namespace fw::pg {

bool is_copy(int status) {
  return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
}

void request_cancel(pg_conn* conn) {
  if (PGcancel* cancel = PQgetCancel(conn)) {
    char message[256];
    PQcancel(cancel, message, sizeof message);  // best effort: the replies are drained anyway
    PQfreeCancel(cancel);
  }
}

void abandon(pg_conn* conn) {
  ::shutdown(PQsocket(conn), SHUT_RDWR);
  PQconsumeInput(conn);
}

// While a COPY is under way libpq answers every PQgetResult with the COPY result again,
// so a plain loop over the results never ends. A copy from the client is ended with an
// error message, which the server answers with an error; a copy to the client is
// cancelled and its data thrown away until the server stops. Should a copy state come
// back all the same, the socket is shut: the connection then ends, which ends the loop.
void drain(pg_conn* conn, int status) {
  for (int copies = 0;;) {
    if (is_copy(status)) {
      if (++copies > 2) {
        abandon(conn);
      } else {
        if (status == PGRES_COPY_IN || status == PGRES_COPY_BOTH) PQputCopyEnd(conn, COPY_REFUSED);
        if (status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
          request_cancel(conn);
          char* data = nullptr;
          while (PQgetCopyData(conn, &data, 0) > 0) PQfreemem(data);
        }
      }
    }
    const Result res(PQgetResult(conn));
    if (res.raw() == nullptr) return;
    status = PQresultStatus(res.raw());
  }
}

}  // namespace fw::pg
