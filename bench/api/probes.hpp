#pragma once
// What the web server benchmark measures with: HTTP requests on fresh connections, wrk,
// the server process's memory, psql, and the program itself started in web mode.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

struct Reply {
  unsigned status = 0;
  std::string body;
};

// The status and the body's size of a large reply, whose body is read and thrown away as
// it comes (as psql's output goes to /dev/null); `body` holds only its first bytes.
struct LargeBody {
  unsigned status = 0;
  std::size_t size = 0;
  std::string body;
  double first_byte_seconds = 0;  // from the request's send to the reply's first bytes
  bool complete = false;          // the body came to its end, not cut short
};
LargeBody http_get_large(std::uint16_t port, const std::string& target);
LargeBody http_post_json_large(std::uint16_t port, const std::string& target,
                               const std::string& body);

Reply http_get(std::uint16_t port, const std::string& target);
Reply http_post_json(std::uint16_t port, const std::string& target, const std::string& body);
// As http_get, exiting with a message unless the status is 200.
std::string get_ok(std::uint16_t port, const std::string& target);

// Requests per second that wrk reports for `url` (2 threads, 32 connections, 3 s).
double wrk_rps(const std::string& url);

// A field of /proc/<pid>/status in kB (VmRSS, VmHWM).
long proc_kb(pid_t pid, const std::string& field);
// Starts VmHWM again from the current resident size.
void reset_peak(pid_t pid);

double seconds_of(const std::function<void()>& f);
// The best of `n` runs: the machine may be busy with other work.
double best_seconds_of(int n, const std::function<void()>& f);

// The program in web mode on a free port against `database` of the test server, its
// console output discarded; returns once it accepts connections.
struct ServerProcess {
  pid_t pid = -1;
  std::uint16_t port = 0;
};
ServerProcess start_server(const std::string& binary, const std::string& database);
void stop_server(ServerProcess& server);

// `psql -X -At -c sql` against `database`, its output thrown away; the time it takes.
double psql_seconds(const std::string& database, const std::string& sql);

}  // namespace bench
