#pragma once
// Ending a running operation from another thread (the web server does when the client
// that asked for it has left): its statement is cancelled on the server, no further
// statement starts, and the operation fails and closes its connection.
#include "app/app_error.hpp"
#include "platform/pg/cancel.hpp"

namespace fw {

using Cancellation = pg::Canceller;

// Throws when `cancel` was requested; nothing for a null one.
void stop_if_cancelled(const Cancellation* cancel);

}  // namespace fw
