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
  if (use == SessionUse::Statements) return settings;
  // Without these, a scan of a table larger than a quarter of shared_buffers starts where
  // the last scan of it stopped (a page read stops part way), and parallel workers hand
  // rows on in whatever order they finish: pages would overlap and leave rows out.
  settings.emplace_back("synchronize_seqscans", "off");
  settings.emplace_back("max_parallel_workers_per_gather", "0");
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
      // The program's text is UTF-8, so the server converts from the database's encoding.
      // Given at login, this holds over a client_encoding set for the role or database.
      {"client_encoding", "UTF8"},
      {"options", pg::startup_options(session_settings(use))},
  };
  if (!config.password.empty()) keywords.emplace_back("password", config.password);
  try {
    pg::Connection conn = pg::Connection::open(keywords);
    conn.on_broken([](const pg::Error& error) {
      write_console(stderr, fmt::format("connection error: {}\n", error.display()));
    });
    // A SQL_ASCII database converts nothing, and asked for UTF-8 it refuses to send any
    // value that is not: its bytes come as they are stored, as they did without asking.
    if (conn.server_setting("server_encoding") == "SQL_ASCII")
      conn.execute("SET client_encoding = 'SQL_ASCII'");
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
