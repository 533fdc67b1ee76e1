/*
 * Gives the benchmark its measuring tools: blocking HTTP exchanges on a fresh loopback connection
 * per request, wrk and psql run through the shell, readings of a process's /proc status, and the
 * start and stop of the program in web mode. The large exchange counts the body in 64 KiB chunks
 * and keeps only its first bytes. start_server takes a port from free_port, forks and execs the
 * binary, then polls until the port accepts connections; stop_server reaps the child.
 */
#include "probes.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <thread>

#include "test_server.hpp"

namespace bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// Connects to the server on loopback and sends `request` on the new socket.
void send_request(tcp::socket& socket, std::uint16_t port,
                  beast::http::request<beast::http::string_body>& request) {
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  request.set(beast::http::field::host, "127.0.0.1");
  request.prepare_payload();
  beast::http::write(socket, request);
}

Reply exchange(std::uint16_t port, beast::http::request<beast::http::string_body> request) {
  asio::io_context io;
  tcp::socket socket(io);
  send_request(socket, port, request);
  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::string_body> parser;
  // Beast's default body limit would reject large replies; the largest limit lets any size
  // through.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  beast::http::read(socket, buffer, parser);
  return {parser.get().result_int(), std::move(parser.get().body())};
}

LargeBody exchange_large(std::uint16_t port,
                         beast::http::request<beast::http::string_body> request) {
  asio::io_context io;
  tcp::socket socket(io);
  const auto start = std::chrono::steady_clock::now();
  send_request(socket, port, request);
  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::buffer_body> parser;
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  // The clock started before connecting, so first_byte_seconds covers connect, send and the wait
  // for the full header.
  beast::http::read_header(socket, buffer, parser);
  LargeBody out;
  out.first_byte_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.status = parser.get().result_int();
  // The buffer is static, shared by every call, so calls must not run at once on several threads.
  static char chunk[1 << 16];
  while (!parser.is_done()) {
    parser.get().body().data = chunk;
    parser.get().body().size = sizeof chunk;
    beast::error_code ec;
    beast::http::read(socket, buffer, parser, ec);
    // need_buffer only means the 64 KiB chunk is full; any other error ends the loop with the body
    // unfinished.
    if (ec && ec != beast::http::error::need_buffer) break;
    // The parser lowers body().size by what it wrote, so n is the filled part: a remaining size of
    // 1,536 gives n = 64,000.
    const std::size_t n = sizeof chunk - parser.get().body().size;
    // The first chunk appends at most 256 bytes, enough for an error message; later chunks append
    // only while fewer than 256 are held.
    if (out.body.size() < 256) out.body.append(chunk, std::min<std::size_t>(n, 256));
    out.size += n;
  }
  // False when the loop broke on a real error, such as the connection closing mid-body.
  out.complete = parser.is_done();
  return out;
}

std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

}  // namespace

LargeBody http_get_large(std::uint16_t port, const std::string& target) {
  return exchange_large(port, {beast::http::verb::get, target, 11});
}

LargeBody http_post_json_large(std::uint16_t port, const std::string& target,
                               const std::string& body) {
  beast::http::request<beast::http::string_body> request{beast::http::verb::post, target, 11};
  request.set(beast::http::field::content_type, "application/json");
  request.body() = body;
  return exchange_large(port, std::move(request));
}

Reply http_get(std::uint16_t port, const std::string& target) {
  return exchange(port, {beast::http::verb::get, target, 11});
}

Reply http_post_json(std::uint16_t port, const std::string& target, const std::string& body) {
  beast::http::request<beast::http::string_body> request{beast::http::verb::post, target, 11};
  request.set(beast::http::field::content_type, "application/json");
  request.body() = body;
  return exchange(port, std::move(request));
}

std::string get_ok(std::uint16_t port, const std::string& target) {
  Reply reply = http_get(port, target);
  if (reply.status != 200) {
    std::fprintf(stderr, "GET %s: status %u\n", target.c_str(), reply.status);
    std::exit(1);
  }
  return std::move(reply.body);
}

double wrk_rps(const std::string& url) {
  const std::string cmd = "wrk -t2 -c32 -d3s " + url + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  double rps = -1;
  char line[512];
  while (std::fgets(line, sizeof line, p)) std::sscanf(line, "Requests/sec: %lf", &rps);
  pclose(p);
  return rps;
}

long proc_kb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

void reset_peak(pid_t pid) {
  std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
  // On Linux, writing 5 to clear_refs resets the peak resident size (VmHWM) to the current
  // resident size.
  out << "5\n";
}

double seconds_of(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double best_seconds_of(int n, const std::function<void()>& f) {
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i < n; ++i) best = std::min(best, seconds_of(f));
  return best;
}

ServerProcess start_server(const std::string& binary, const std::string& database) {
  const fw::ConnectionConfig c = test_server_config();
  ServerProcess server;
  server.port = free_port();
  std::fflush(stdout);  // or the child writes this process's pending output again
  server.pid = fork();
  if (server.pid == 0) {
    // Only stdout is discarded; the child's stderr still reaches the console.
    std::freopen("/dev/null", "w", stdout);
    execl(binary.c_str(), binary.c_str(), "--ui", "--listen", std::to_string(server.port).c_str(),
          "-s", c.host.c_str(), "-p", std::to_string(c.port).c_str(), "-d", database.c_str(), "-u",
          c.user.c_str(), "-P", c.password.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit skips the copied atexit handlers and stdio buffers of the
    // parent.
    _exit(127);
  }
  // Up to 3000 tries 20 ms apart, about 60 seconds, until a connect succeeds.
  for (int i = 0; i < 3000; ++i) {
    asio::io_context io;
    tcp::socket s(io);
    beast::error_code ec;
    s.connect({asio::ip::make_address("127.0.0.1"), server.port}, ec);
    if (!ec) return server;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::fprintf(stderr, "the web server did not start\n");
  kill(server.pid, SIGTERM);
  std::exit(1);
}

void stop_server(ServerProcess& server) {
  // stop_server sets pid to -1, so a second call returns here and does nothing.
  if (server.pid <= 0) return;
  kill(server.pid, SIGTERM);
  waitpid(server.pid, nullptr, 0);
  server.pid = -1;
}

double psql_seconds(const std::string& database, const std::string& sql) {
  const fw::ConnectionConfig c = test_server_config();
  // The SQL sits inside double quotes on the shell line, so it must not itself contain a double
  // quote.
  const std::string cmd = "PGPASSWORD='" + c.password + "' psql -X -q -At -h " + c.host + " -p " +
                          std::to_string(c.port) + " -U " + c.user + " -d " + database + " -c \"" +
                          sql + "\" > /dev/null";
  // The time includes starting psql and connecting, not only the query.
  return seconds_of([&] {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "psql failed: %s\n", sql.c_str());
  });
}

}  // namespace bench
