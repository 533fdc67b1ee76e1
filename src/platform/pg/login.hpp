#pragma once
// Making a connection: the keywords libpq is given and the login it runs.
#include "platform/pg/connection.hpp"

namespace fw::pg {

// Logs in with the caller's keywords over fixed ones that leave libpq nothing to take from
// the environment or a file; notices are dropped from the start. Throws Error (kind
// Connect).
ConnHandle log_in(const Keywords& keywords);

}  // namespace fw::pg
