#pragma once
// Panics: failures that are not expected errors (a broken invariant, an exception
// nobody handles). The process has one panic hook; the report handler is the usual one.
#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace fw::runtime {

struct PanicInfo {
  std::string message;
  std::string location;    // "file:line:column", or empty when unknown
  std::string stacktrace;  // where the panic was raised, or where it was caught
};

using PanicHook = std::function<void(const PanicInfo&)>;

// Replaces the process's hook; returns the previous one (possibly empty).
PanicHook set_panic_hook(PanicHook hook);
PanicHook take_panic_hook();
void run_panic_hook(const PanicInfo& info);

// The report handler's hook: writes the report to standard error.
void install_report_hook();
std::string format_panic_report(const PanicInfo& info);

// Where a panic was raised: std::source_location where the standard library gives it
// (clang 14 with libstdc++ 12 does not), else the same from the compiler's builtins.
#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
struct SourcePlace {
  static constexpr SourcePlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                       unsigned column = __builtin_COLUMN()) {
    return SourcePlace{file, line, column};
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }
  constexpr unsigned column() const { return column_; }

  const char* file_;
  unsigned line_;
  unsigned column_;
};
#endif

// The exception a panic is raised with: it records where it was raised.
class Panic : public std::logic_error {
 public:
  Panic(const std::string& message, SourcePlace where);
  const std::string& location() const { return location_; }
  const std::string& stacktrace() const { return stacktrace_; }

 private:
  std::string location_;
  std::string stacktrace_;
};

[[noreturn]] void panic(const std::string& message,
                        SourcePlace where = SourcePlace::current());

// Inside a catch block: the panic information of the exception being handled.
PanicInfo panic_info_from_current_exception();

}  // namespace fw::runtime
