#include "main/process_setup.hpp"

#include <csignal>

#include "platform/pg/client_environment.hpp"
#include "platform/runtime/memory.hpp"

namespace fw {

void prepare_process() {
  // A write to a closed pipe or socket fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  pg::unset_libpq_environment();
  // Large reply bodies and the client library's buffers are unmapped when freed, not kept
  // in the heap of whichever thread used them.
  runtime::return_large_blocks_on_free(1u << 20);
}

}  // namespace fw
