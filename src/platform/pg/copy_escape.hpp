#pragma once
// Leaving the replies of a statement behind, COPY states included: libpq cannot be asked
// for the next statement until they are all read.
struct pg_conn;

namespace fw::pg {

inline constexpr const char* COPY_REFUSED =
    "COPY to or from the client (TO STDOUT, FROM STDIN) is not supported here";

// Whether a result status is one of libpq's COPY states.
bool is_copy(int status);

// Asks the server to stop the running statement; best effort.
void request_cancel(pg_conn* conn);

// Ends the connection from this side; libpq notices at once, so that it stops handing
// out results of a state it can no longer leave.
void abandon(pg_conn* conn);

// Reads and drops the replies still due, given the status of the last result seen,
// leaving a COPY state first; returns once libpq has no result left.
void drain(pg_conn* conn, int status);

}  // namespace fw::pg
