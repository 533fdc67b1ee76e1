#pragma once
// One rule for a test that cannot run here (no X server, no test database, a build
// without the web client): on a developer's machine it skips with the reason; under
// CI, where everything the tests need is installed, the same skip is a failure.
#include <gtest/gtest.h>

namespace fw::test {

// True when the CI variable is set to anything but "", "0", "false" or "no".
bool in_ci();

}  // namespace fw::test

// Use like GTEST_SKIP(): `FW_SKIP_OR_FAIL_IN_CI() << "Xvfb did not start: " << why;`.
// It returns from the calling function, which must return void.
#define FW_SKIP_OR_FAIL_IN_CI()                                                                   \
  return ::testing::internal::AssertHelper(                                                       \
             ::fw::test::in_ci() ? ::testing::TestPartResult::kFatalFailure                       \
                                 : ::testing::TestPartResult::kSkip,                              \
             __FILE__, __LINE__, ::fw::test::in_ci() ? "under CI this skip is a failure:" : "") = \
             ::testing::Message()
