#include "main/process_setup.hpp"

#include "platform/term/signals.hpp"
#include "platform/term/standard_descriptors.hpp"

namespace fw {

void prepare_process() {
  // First: a closed 0, 1 or 2 would be the next descriptor anything opens.
  term::open_closed_standard_descriptors();
  term::set_signal_dispositions();
}

}  // namespace fw
