// The process's signal dispositions, set before any test as main() sets them: resizes
// and continues wake the event reader.
#include <gtest/gtest.h>

#include "platform/term/signals.hpp"

namespace {

struct ProcessSetup : ::testing::Environment {
  void SetUp() override { term::set_signal_dispositions(); }
};

[[maybe_unused]] ::testing::Environment* const process_setup =
    ::testing::AddGlobalTestEnvironment(new ProcessSetup);

}  // namespace
