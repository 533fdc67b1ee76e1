/*
 * Builds the runtime, runs the main task on this thread and maps each way the task can end to an
 * exit status. Every path that built the runtime shuts it down before returning, including errors.
 * Command-line and task exits carry their own status, and any other exception is reported through
 * the panic hook.
 */
#include "main/process_main.hpp"

#include <memory>
#include <string>

#include "app/app_error.hpp"
#include "app/console_text.hpp"
#include "main/cli_args.hpp"
#include "platform/runtime/panic.hpp"
#include "platform/runtime/runtime.hpp"

namespace fw {

int process_main(int argc, const char* const* argv, const MainTask& task) {
  std::unique_ptr<runtime::Runtime> rt;
  try {
    rt = std::make_unique<runtime::Runtime>();
  } catch (const std::exception& e) {
    write_console(stderr,
                  std::string("fatal error: Failed building the Runtime: ") + e.what() + "\n");
    // Failing to build the runtime gets the same status, 101, as a panic.
    return 101;
  }
  int status = 0;
  try {
    task(*rt, argc, argv);
  } catch (const CliExit& e) {
    status = e.status();
  } catch (const ExitStatus& e) {
    status = e.status();
  } catch (const AppError& e) {
    rt->shutdown();
    write_console(stderr, "Error: " + e.debug_description() + "\n");
    return 1;
  } catch (...) {
    // The installed panic hook may first give the terminal back, then print the report.
    runtime::run_panic_hook(runtime::panic_info_from_current_exception());
    status = 101;
  }
  rt->shutdown();
  return status;
}

}  // namespace fw
