/*
 * Runs fw::process_main with a task lambda and checks the exit status and the stderr text for each
 * way a task can end. A normal return gives 0 and an AppError gives 1 with a report. CliExit
 * passes its own status through, and ExitStatus gives its status with nothing written. A panic or
 * an unexpected exception gives 101. A last test checks that an exception thrown by a handler
 * posted to the runtime's io_context is reported but does not end the process.
 */
#include <gtest/gtest.h>

#include "app/app_error.hpp"
#include "main/cli_args.hpp"
#include "main/process_main.hpp"
#include "platform/runtime/panic.hpp"
#include "platform/runtime/runtime.hpp"

#include <boost/asio/post.hpp>
#include <future>

namespace {

// A lone program name as argv, so the task runs with no options.
int run(const fw::MainTask& task) {
  const char* argv[] = {"fernwhistle"};
  return fw::process_main(1, argv, task);
}

TEST(ProcessMain, StatusesAndReports) {
  EXPECT_EQ(run([](auto&, int, auto) {}), 0);

  testing::internal::CaptureStderr();
  EXPECT_EQ(run([](auto&, int, auto) { throw fw::AppError::message("Not connected"); }), 1);
  // A message error is reported with its text in quotes.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: \"Not connected\"\n");

  EXPECT_EQ(run([](auto&, int, auto) { throw fw::CliExit(2); }), 2);

  // A task that has reported its own failure: its status, nothing more written.
  testing::internal::CaptureStderr();
  EXPECT_EQ(run([](auto&, int, auto) { throw fw::ExitStatus(1); }), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The error report is filtered like every console line.
  testing::internal::CaptureStderr();
  // The escape byte 0x1b in the report becomes U+FFFD (bytes EF BF BD) and the rest is kept. The
  // wrap context "x" does not appear in the output.
  EXPECT_EQ(
      run([](auto&, int, auto) { throw fw::AppError::wrap("x", "Db { message: \"\x1b[2J\" }"); }),
      1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Db { message: \"\xEF\xBF\xBD[2J\" }\n");

  // The report hook is installed before the panic, and the checks expect its "Message:" line and
  // the source file of the panic call.
  fw::runtime::install_report_hook();
  testing::internal::CaptureStderr();
  EXPECT_EQ(run([](auto&, int, auto) { fw::runtime::panic("value was absent"); }), 101);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Message:  value was absent"), std::string::npos) << report;
  EXPECT_NE(report.find("process_main_test.cpp:"), std::string::npos) << report;

  testing::internal::CaptureStderr();
  EXPECT_EQ(run([](auto&, int, auto) { throw std::logic_error("broken invariant"); }), 101);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("broken invariant"), std::string::npos);
}

TEST(ProcessMain, PanicInAnotherTaskEndsOnlyThatTask) {
  testing::internal::CaptureStderr();
  // The task blocks until the second posted handler runs, so it returns only after the runtime has
  // gone on past the handler that threw. The local promise outlives both handlers for the same
  // reason.
  const int status = run([](fw::runtime::Runtime& rt, int, auto) {
    std::promise<void> ran;
    boost::asio::post(rt.io(), [] { throw std::runtime_error("task failure"); });
    boost::asio::post(rt.io(), [&] { ran.set_value(); });
    ran.get_future().wait();
  });
  EXPECT_EQ(status, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("task failure"), std::string::npos);
}

}  // namespace
