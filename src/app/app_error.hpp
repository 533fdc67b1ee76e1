#pragma once
// The one error type of every fallible operation. It has two renderings: the display
// text shown to users and the debug description printed by the process-level report.
#include <exception>
#include <string>

namespace fw {

class AppError : public std::exception {
 public:
  // A plain message: shown unchanged, described in escaped double quotes.
  static AppError message(std::string text);
  // A wrapped lower-layer failure with its own two renderings.
  static AppError wrap(std::string display_text, std::string debug_description);

  const std::string& display_text() const noexcept { return display_; }
  const std::string& debug_description() const noexcept { return debug_; }
  const char* what() const noexcept override { return display_.c_str(); }

 private:
  AppError(std::string display, std::string debug);
  std::string display_;
  std::string debug_;
};

// The text in double quotes with quotes, backslashes and control characters escaped.
std::string debug_quoted(const std::string& text);

}  // namespace fw
