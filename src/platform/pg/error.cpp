/*
 * Turns client failures into text for users and for developers. An Error holds either the server's
 * fields (kind Db) or a client message; display and debug pick the form from the kind. kind_text
 * gives the user wording and kind_name the enum name used by debug.
 */
#include "platform/pg/error.hpp"

#include <fmt/format.h>

namespace fw::pg {

namespace {
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

const char* kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Db: return "Db";
    case ErrorKind::Connect: return "Connect";
    case ErrorKind::Closed: return "Closed";
    case ErrorKind::Communication: return "Communication";
    case ErrorKind::UnexpectedRows: return "UnexpectedRows";
    case ErrorKind::Conversion: return "Conversion";
    case ErrorKind::Unsupported: return "Unsupported";
  }
  // Reached only for a value outside the enumerators, such as a cast integer.
  return "Unknown";
}
}  // namespace

const char* kind_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Db: return "db error";
    case ErrorKind::Connect: return "error connecting to server";
    case ErrorKind::Closed: return "connection closed";
    case ErrorKind::Communication: return "error communicating with the server";
    case ErrorKind::UnexpectedRows: return "query returned an unexpected number of rows";
    case ErrorKind::Conversion: return "error deserializing column";
    case ErrorKind::Unsupported: return "statement not supported";
  }
  return "error";
}

Error::Error(ErrorKind kind, std::string client_message)
    : std::runtime_error(client_message), kind_(kind), client_message_(std::move(client_message)) {
  // Trailing line feeds and blanks are cut so that display's ": " join ends cleanly. The base was
  // built from the untrimmed copy, so what() keeps them.
  while (!client_message_.empty() &&
         (client_message_.back() == '\n' || client_message_.back() == ' ')) {
    client_message_.pop_back();
  }
}

Error::Error(ServerFields fields)
    : std::runtime_error(fields.message), kind_(ErrorKind::Db), server_(std::move(fields)) {}

std::string Error::display() const {
  if (kind_ == ErrorKind::Db) {
    std::string out = fmt::format("db error: {}: {}", server_.severity, server_.message);
    if (!server_.detail.empty()) out += "\nDETAIL: " + server_.detail;
    if (!server_.hint.empty()) out += "\nHINT: " + server_.hint;
    return out;
  }
  // An empty message gives the bare kind text, e.g. "connection closed".
  if (client_message_.empty()) return kind_text(kind_);
  return fmt::format("{}: {}", kind_text(kind_), client_message_);
}

std::string Error::debug() const {
  if (kind_ == ErrorKind::Db) {
    std::string out =
        fmt::format("Error {{ kind: Db, severity: {}, code: {}, message: {}",
                    quoted(server_.severity), quoted(server_.sqlstate), quoted(server_.message));
    if (!server_.detail.empty()) out += ", detail: " + quoted(server_.detail);
    if (!server_.hint.empty()) out += ", hint: " + quoted(server_.hint);
    return out + " }";
  }
  return fmt::format("Error {{ kind: {}, cause: {} }}", kind_name(kind_), quoted(client_message_));
}

}  // namespace fw::pg
