/*
 * Collects panic details and sends them to one process-wide hook, which falls back to printing a
 * report on standard error when none is set. A Panic records its source place and a stack trace
 * when constructed. panic_info_from_current_exception turns any caught exception into a PanicInfo
 * for run_panic_hook.
 */
#include "platform/runtime/panic.hpp"

#include <boost/stacktrace.hpp>

#include <cstdio>
#include <exception>
#include <mutex>
#include <sstream>

namespace fw::runtime {

namespace {
std::mutex hook_mutex;
// A function-local static, built on first use; every read and write of it goes through hook_mutex.
PanicHook& hook_slot() {
  static PanicHook hook;
  return hook;
}

std::string current_stacktrace(std::size_t skip) {
  std::ostringstream out;
  out << boost::stacktrace::stacktrace(skip, 64);
  return out.str();
}
}  // namespace

PanicHook set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex);
  PanicHook previous = std::move(hook_slot());
  hook_slot() = std::move(hook);
  return previous;
}

PanicHook take_panic_hook() { return set_panic_hook({}); }

void run_panic_hook(const PanicInfo& info) {
  PanicHook hook;
  {
    std::lock_guard lock(hook_mutex);
    // The hook is copied under the lock and called outside it, so a hook that calls set_panic_hook
    // does not deadlock on the non-recursive mutex.
    hook = hook_slot();
  }
  if (hook) {
    hook(info);
  } else {
    std::fputs(format_panic_report(info).c_str(), stderr);
  }
}

std::string format_panic_report(const PanicInfo& info) {
  std::string out = "The application panicked (crashed).\n";
  out += "Message:  " + info.message + "\n";
  out += "Location: " + (info.location.empty() ? std::string("<unknown>") : info.location) + "\n";
  if (!info.stacktrace.empty()) {
    out += "\nStack trace (most recent call first):\n" + info.stacktrace;
  } else {
    out += "\nNo stack trace was recorded; run under gdb to get one.\n";
  }
  return out;
}

void install_report_hook() {
  set_panic_hook([](const PanicInfo& info) {
    const std::string report = format_panic_report(info);
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
  });
}

Panic::Panic(const std::string& message, SourcePlace where)
    : std::logic_error(message),
      location_(std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
                std::to_string(where.column())),
      stacktrace_(current_stacktrace(2)) {}

void panic(const std::string& message, SourcePlace where) { throw Panic(message, where); }

PanicInfo panic_info_from_current_exception() {
  PanicInfo info;
  try {
    // Rethrows the exception being handled; with none in flight this calls std::terminate.
    throw;
  } catch (const Panic& p) {
    info.message = p.what();
    info.location = p.location();
    info.stacktrace = p.stacktrace();
  } catch (const std::exception& e) {
    info.message = e.what();
    // Only a Panic carries its raise-point trace; other exceptions get the trace of the catch
    // site.
    info.stacktrace = current_stacktrace(1);
  } catch (...) {
    info.message = "unknown exception";
    info.stacktrace = current_stacktrace(1);
  }
  return info;
}

}  // namespace fw::runtime
