#include "main/process_setup.hpp"

#include <csignal>

#include "platform/pg/client_environment.hpp"

namespace fw {

void prepare_process() {
  // A write to a closed pipe or socket fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  pg::unset_libpq_environment();
}

}  // namespace fw
