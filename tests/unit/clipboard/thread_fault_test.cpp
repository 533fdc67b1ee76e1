// A fault on the X11 clipboard's serving thread: it goes to the panic hook, as on any
// other task, instead of ending the process through std::terminate with the terminal
// left raw; the clipboard then fails its writes instead of waiting for a dead thread.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.hpp"
#include "platform/clipboard/x11_clipboard.hpp"
#include "platform/runtime/panic.hpp"
#include "process.hpp"
#include "skip.hpp"

namespace {

std::mutex reports_mutex;
std::vector<fw::runtime::PanicInfo> reports;

TEST(X11ClipboardThread, AFaultGoesToThePanicHookAndLaterWritesFail) {
  std::string error;
  auto server = cliptest::Xvfb::start(error);
  if (!server) FW_SKIP_OR_FAIL_IN_CI() << "Xvfb did not start: " << error;
  cliptest::ScopedEnv display("DISPLAY", server->display());
  cliptest::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  fw::clipboard::Handle board = fw::clipboard::open();
  ASSERT_TRUE(board);
  ASSERT_EQ(board->backend_name(), "X11");
  board->set_text("before");

  fw::runtime::PanicHook previous = fw::runtime::set_panic_hook([](const fw::runtime::PanicInfo& info) {
    std::lock_guard lock(reports_mutex);
    reports.push_back(info);
  });
  // The next event the thread reads (the one that lets it claim the selection) fails.
  fw::clipboard::detail::set_event_probe(
      [](std::uint8_t) { throw std::runtime_error("fault on the clipboard thread"); });
  try {
    board->set_text("after");
    ADD_FAILURE() << "the write went through";
  } catch (const fw::clipboard::Error& e) {
    EXPECT_EQ(e.kind(), fw::clipboard::Error::Kind::Unknown) << e.what();
    EXPECT_EQ(std::string(e.what()),
              "Unknown error while interacting with the clipboard: the clipboard's serving thread "
              "stopped on an "
              "internal error");
  }
  fw::clipboard::detail::set_event_probe(nullptr);
  EXPECT_THROW(board->set_text("again"), fw::clipboard::Error);
  board.reset();
  fw::runtime::set_panic_hook(std::move(previous));

  std::lock_guard lock(reports_mutex);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message, "fault on the clipboard thread");
  EXPECT_FALSE(reports[0].stacktrace.empty());
}

}  // namespace
