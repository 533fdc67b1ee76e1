// The front end's panic hook restores the terminal, then hands over to the hook before it.
#include <gtest/gtest.h>

#include <cstdio>

#include "main/panic_hook.hpp"
#include "platform/runtime/panic.hpp"

namespace fw {
namespace {

TEST(PanicHook, HandsOverToThePreviousHookWithTheSameInformation) {
  std::vector<std::string> seen;
  // The recording hook is set first, so install_panic_hook() finds it as the hook before its own.
  fw::runtime::set_panic_hook([&](const fw::runtime::PanicInfo& info) { seen.push_back(info.message); });
  install_panic_hook();
  // Both streams are captured because the hook writes a terminal sequence to each.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  fw::runtime::run_panic_hook(fw::runtime::PanicInfo{"broken invariant", "x.cpp:1:1", ""});
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(seen, std::vector<std::string>{"broken invariant"});
  EXPECT_EQ(out, "\x1b[?1049l") << "the normal screen comes back on standard output";
  EXPECT_EQ(err, "\x1b[?2004l") << "pastes come as typed keys again, where the screen is drawn";
  // Clearing the hook matters because the recorder refers to `seen`, which ends with this test.
  fw::runtime::set_panic_hook({});
}

}  // namespace
}  // namespace fw
