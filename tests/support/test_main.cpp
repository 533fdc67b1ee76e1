// The entry of every test binary: the process is prepared as the program's own main()
// prepares it, before any thread starts. Tests connect in this process, so the
// environment libpq reads is dropped; resizes and continues wake the event reader, and a
// write to a display server or a helper that has gone fails with EPIPE instead of ending
// the run.
#include <gtest/gtest.h>

#include "platform/pg/client_environment.hpp"
#include "platform/term/signals.hpp"

int main(int argc, char** argv) {
  fw::term::set_signal_dispositions();
  fw::pg::unset_libpq_environment();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
