/*
 * Builds AppError values and the escaped debug form of plain text: message shows the text
 * unchanged and describes it by its quoted form, while wrap keeps both given renderings as they
 * are.
 */
#include "app/app_error.hpp"

#include <fmt/format.h>

namespace fw {

AppError::AppError(std::string display, std::string debug)
    : display_(std::move(display)), debug_(std::move(debug)) {}

AppError AppError::message(std::string text) {
  std::string debug = debug_quoted(text);
  return AppError(std::move(text), std::move(debug));
}

AppError AppError::wrap(std::string display_text, std::string debug_description) {
  return AppError(std::move(display_text), std::move(debug_description));
}

std::string debug_quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace fw
