#include "main/panic_hook.hpp"

#include <cstdio>
#include <exception>
#include <string>

#include "app/console_text.hpp"
#include "platform/runtime/panic.hpp"
#include "platform/term/control.hpp"

namespace fw {

void install_panic_hook() {
  runtime::PanicHook previous = runtime::take_panic_hook();
  runtime::set_panic_hook([previous = std::move(previous)](const runtime::PanicInfo& info) {
    try {
      term::disable_raw_mode();
      term::leave_alternate_screen(stdout);
      term::flush(stdout);
      // Where the front end switched it on: a shell would read every paste wrapped.
      term::disable_bracketed_paste(stderr);
      term::flush(stderr);
    } catch (const std::exception& e) {
      write_console(stderr, std::string("Failed to restore terminal: ") + e.what() + "\n");
    }
    // Mouse capture and the cursor are left as they are: the report matters more.
    if (previous) previous(info);
  });
}

}  // namespace fw
