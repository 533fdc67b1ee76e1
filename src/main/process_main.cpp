#include "main/process_main.hpp"

#include <cstdio>
#include <memory>

#include "app/app_error.hpp"
#include "main/cli_args.hpp"
#include "platform/runtime/panic.hpp"
#include "platform/runtime/runtime.hpp"

namespace fw {

int process_main(int argc, const char* const* argv, const MainTask& task) {
  std::unique_ptr<runtime::Runtime> rt;
  try {
    rt = std::make_unique<runtime::Runtime>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fatal error: Failed building the Runtime: %s\n", e.what());
    return 101;
  }
  int status = 0;
  try {
    task(*rt, argc, argv);
  } catch (const CliExit& e) {
    status = e.status();
  } catch (const AppError& e) {
    rt->shutdown();
    std::fprintf(stderr, "Error: %s\n", e.debug_description().c_str());
    std::fflush(stderr);
    return 1;
  } catch (...) {
    runtime::run_panic_hook(runtime::panic_info_from_current_exception());
    status = 101;
  }
  rt->shutdown();
  return status;
}

}  // namespace fw
