#include "main/process_setup.hpp"

#include "platform/pg/client_environment.hpp"
#include "platform/runtime/memory.hpp"
#include "platform/term/signals.hpp"
#include "platform/term/standard_descriptors.hpp"

namespace fw {

void prepare_process() {
  // First: a closed 0, 1 or 2 would be the next descriptor anything opens.
  term::open_closed_standard_descriptors();
  term::set_signal_dispositions();
  pg::unset_libpq_environment();
  // Large reply bodies and the client library's buffers are unmapped when freed, not kept
  // in the heap of whichever thread used them.
  runtime::return_large_blocks_on_free(1u << 20);
}

}  // namespace fw
