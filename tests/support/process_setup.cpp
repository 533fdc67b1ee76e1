// The process's signal dispositions, set before any test as main() sets them
// (prepare_process): resizes and continues wake the event reader, and a write to a
// display server or a helper that has gone fails with EPIPE instead of ending the run.
// Linked into a test binary as objects (fw_test_process_setup), so the registration
// below is never left out.
#include <gtest/gtest.h>

#include "platform/term/signals.hpp"

namespace {

struct ProcessSetup : ::testing::Environment {
  void SetUp() override { term::set_signal_dispositions(); }
};

[[maybe_unused]] ::testing::Environment* const process_setup =
    ::testing::AddGlobalTestEnvironment(new ProcessSetup);

}  // namespace
