#include "app/client.hpp"

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/console_text.hpp"

namespace fw {

namespace {
// libpq's quoting: values with blanks, quotes or backslashes (or empty) in single
// quotes, with quotes and backslashes escaped.
std::string conninfo_value(const std::string& value) {
  const bool plain = !value.empty() && value.find_first_of(" \t\n\r\f\v'\\") == std::string::npos;
  if (plain) return value;
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}
}  // namespace

std::string connection_string(const ConnectionConfig& config) {
  std::string out =
      fmt::format("host={} port={} dbname={} user={}", conninfo_value(config.host), config.port,
                  conninfo_value(config.database), conninfo_value(config.user));
  if (!config.password.empty()) out += " password=" + conninfo_value(config.password);
  return out;
}

pg::Settings session_settings(SessionUse use) {
  // Any positive extra_float_digits makes the server send the shortest round-trip
  // digits; 1 is its built-in default, so other types' text forms stay the ones users know.
  pg::Settings settings = {{"extra_float_digits", "1"}, {"bytea_output", "hex"}};
  if (use == SessionUse::Export) {
    // ISO dates read back the same under every DateStyle (no day/month order to guess),
    // and a timestamptz carries its offset, so the session's time zone does not matter.
    settings.emplace_back("DateStyle", "ISO");
    settings.emplace_back("IntervalStyle", "postgres");
    // Reading a large table whole is costly enough for the planner to compile it, which
    // takes longer than it saves on a plain scan and holds back the file's first byte.
    settings.emplace_back("jit", "off");
  }
  return settings;
}

AppError to_app_error(const pg::Error& error) {
  return AppError::wrap(error.display(), error.debug());
}

pg::Connection open_connection(const ConnectionConfig& config, SessionUse use) {
  pg::Keywords keywords = {
      {"host", config.host},
      {"port", std::to_string(config.port)},
      {"dbname", config.database},
      {"user", config.user},
      {"options", pg::startup_options(session_settings(use))},
  };
  if (!config.password.empty()) keywords.emplace_back("password", config.password);
  try {
    pg::Connection conn = pg::Connection::open(keywords);
    conn.on_broken([](const pg::Error& error) {
      write_console(stderr, fmt::format("connection error: {}\n", error.display()));
    });
    return conn;
  } catch (const pg::Error& error) {
    throw to_app_error(error);
  }
}

pg::Connection App::open_client(SessionUse use) const {
  if (!config) throw AppError::message("Not connected");
  return open_connection(*config, use);
}

}  // namespace fw
