// The process's signal dispositions, set before any test as main() sets them: a write to
// a display server or a helper that has gone fails with EPIPE instead of ending the run.
#include <gtest/gtest.h>

#include "platform/term/signals.hpp"

namespace {

struct ProcessSetup : ::testing::Environment {
  void SetUp() override { term::set_signal_dispositions(); }
};

[[maybe_unused]] ::testing::Environment* const process_setup =
    ::testing::AddGlobalTestEnvironment(new ProcessSetup);

}  // namespace
