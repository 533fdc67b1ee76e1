#pragma once
// How a failed call reads: the server's own error, the reason the connection ended, or
// libpq's message.
#include <string>

#include "platform/pg/error.hpp"

struct pg_conn;
struct pg_result;

namespace fw::pg {

// Why a connection ended, in the server's words when it gave any.
std::string closing_reason(pg_conn* conn);

// The failure `res` (which may be null) reports on `conn`.
Error failure_of(pg_conn* conn, const pg_result* res);

}  // namespace fw::pg
