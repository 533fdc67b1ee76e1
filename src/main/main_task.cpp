#include "main/main_task.hpp"

#include "app/app_error.hpp"
#include "main/cli_args.hpp"
#include "main/web_front_end.hpp"
#include "platform/runtime/panic.hpp"

namespace fw {

void main_task(runtime::Runtime& rt, int argc, const char* const* argv) {
  runtime::install_report_hook();
  const CliArgs args = CliArgs::parse(argc, argv);
  ConnectionConfig config{args.server, args.port, args.database, args.user, args.password};
  if (args.web_ui) {
    run_web_front_end(rt, std::move(config), args.listen);
  } else {
    run_terminal_front_end(std::move(config));
  }
}

}  // namespace fw
