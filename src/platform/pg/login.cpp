#include "platform/pg/login.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace fw::pg {

namespace {

void ignore_notice(void*, const pg_result*) {}

// Keywords that libpq would otherwise fill from the environment or a file. Those with a
// built-in default are given it explicitly, so that a variable set after the process
// started changes nothing either.
const Keywords& fixed_keywords() {
  static const Keywords fixed = [] {
    Keywords out;
    if (PQconninfoOption* options = PQconndefaults()) {
      for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->envvar != nullptr && o->compiled != nullptr && *o->compiled != '\0')
          out.emplace_back(o->keyword, o->compiled);
      }
      PQconninfoFree(options);
    }
    // Without a password of its own, libpq would look one up in ~/.pgpass. A path below
    // /dev/null can never exist, so the look-up finds nothing and says nothing.
    out.emplace_back("passfile", "/dev/null/no-password-file");
    return out;
  }();
  return fixed;
}

// Runs the login of a connection started with PQconnectStartParams; false when it failed.
bool finish_connecting(pg_conn* conn) {
  if (PQstatus(conn) == CONNECTION_BAD) return false;
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  for (;;) {
    if (state == PGRES_POLLING_OK) return true;
    if (state == PGRES_POLLING_FAILED) return false;
    pollfd fd{PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT),
              0};
    if (fd.fd < 0) return false;
    if (::poll(&fd, 1, -1) < 0 && errno == EINTR) continue;
    state = PQconnectPoll(conn);
  }
}

}  // namespace

ConnHandle log_in(const Keywords& keywords) {
  // Every keyword libpq would otherwise take from the environment or a file gets a value;
  // the caller's values come last and win.
  Keywords all = fixed_keywords();
  for (const auto& kv : keywords) {
    auto same =
        std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == kv.first; });
    if (same != all.end()) {
      same->second = kv.second;
    } else {
      all.push_back(kv);
    }
  }
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : all) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // expand_dbname = 0: a database name is a name, never a connection string.
  ConnHandle conn(PQconnectStartParams(keys.data(), values.data(), 0));
  if (conn == nullptr) throw Error(ErrorKind::Connect, "out of memory");
  // Installed before the login runs: notices and warnings of the login itself (a role's
  // setting the server does not accept) would otherwise go to standard error, which is
  // the screen of the terminal UI.
  PQsetNoticeReceiver(conn.get(), ignore_notice, nullptr);
  if (!finish_connecting(conn.get())) throw Error(ErrorKind::Connect, PQerrorMessage(conn.get()));
  return conn;
}

std::string startup_options(const Settings& settings) {
  std::string out;
  for (const auto& [name, value] : settings) {
    if (!out.empty()) out += ' ';
    out += "-c ";
    // libpq splits the options at blanks; a backslash keeps the next character whole.
    for (char c : name + "=" + value) {
      if (c == ' ' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

}  // namespace fw::pg
