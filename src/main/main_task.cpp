#include "main/main_task.hpp"

#include "app/app_error.hpp"
#include "app/console_text.hpp"
#include "main/cli_args.hpp"
#include "main/web_front_end.hpp"
#include "platform/runtime/panic.hpp"

namespace fw {

void main_task(runtime::Runtime& rt, int argc, const char* const* argv) {
  // The report handler's hook, with its text filtered: a panic's message can quote anything.
  runtime::set_panic_hook([](const runtime::PanicInfo& info) {
    write_console(stderr, runtime::format_panic_report(info));
  });
  const CliArgs args = CliArgs::parse(argc, argv);
  ConnectionConfig config{args.server, args.port, args.database, args.user, args.password};
  if (args.web_ui) {
    run_web_front_end(rt, std::move(config), args.listen);
  } else {
    run_terminal_front_end(std::move(config));
  }
}

}  // namespace fw
