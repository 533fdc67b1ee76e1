/*
 * Runs the program as a child in one of its front ends, waits until its catalog load can be seen
 * from outside, reads its resident size from /proc and then ends it. The web path picks a free
 * loopback port, sends the child's output to /dev/null and polls /api/info until the expected
 * table count appears. The terminal path runs the child under a pseudo-terminal and reads its
 * screen until the program's name shows. Both paths give up after PATIENCE by killing the child
 * and exiting the whole benchmark.
 */
#include "resident_memory.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PATIENCE = std::chrono::seconds(60);

// The child is killed and reaped before exiting, so it does not outlive the benchmark.
[[noreturn]] void give_up(pid_t pid, const char* what) {
  std::fprintf(stderr, "the program did not %s within a minute\n", what);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::exit(1);
}

// Binding to port 0 lets the kernel choose a loopback port, which is read back and released before
// the child is told to listen on it.
std::uint16_t free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

// The whole reply to GET `target`, or empty when nothing listens yet.
std::string http_get(std::uint16_t port, const std::string& target) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    // A short write leaves the reply empty, like a refused connect, so the caller simply polls
    // again.
    if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      // Reads until end of stream, which the server sends after the reply because of Connection:
      // close.
      for (ssize_t n; (n = read(s, buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
    }
  }
  close(s);
  return reply;
}

long resident_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::vector<std::string> arguments(const std::string& binary, const fw::ConnectionConfig& cfg) {
  return {binary, "-s", cfg.host, "-p", std::to_string(cfg.port), "-d", cfg.database,
          "-u",   cfg.user, "-P", cfg.password};
}

[[noreturn]] void exec(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // execv uses argv[0] as the path, with no PATH search; exit code 127 marks a failed exec.
  execv(argv[0], argv.data());
  _exit(127);
}

void end(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

double web_at_rest(const std::string& binary, const fw::ConnectionConfig& cfg,
                   std::size_t tables) {
  const std::uint16_t port = free_port();
  // Flushed before each fork so that buffered output is not written twice, once by each process.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    auto args = arguments(binary, cfg);
    args.insert(args.end(), {"--ui", "--listen", std::to_string(port)});
    exec(args);
  }
  // /api/info waits for the load (it takes the app lock that the load holds) and then
  // counts the tables of the loaded catalog.
  const std::string loaded = "\"tableCount\":" + std::to_string(tables) + ",";
  for (const auto start = Clock::now();;) {
    if (http_get(port, "/api/info").find(loaded) != std::string::npos) break;
    if (Clock::now() - start > PATIENCE) give_up(pid, "answer /api/info with the catalog");
    usleep(20'000);  // polling for the listener to appear
  }
  // Read while the child is still running, before end() stops it.
  const long kb = resident_kb(pid);
  end(pid);
  return kb / 1024.0;
}

double terminal_at_rest(const std::string& binary, const fw::ConnectionConfig& cfg) {
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 120;
  int master = -1;
  std::fflush(stdout);
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    // The child sees no graphical display in its environment.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    exec(arguments(binary, cfg));
  }
  // The first frame is drawn once the catalog is loaded; its outer frame carries the
  // program's name.
  std::string screen;
  for (const auto start = Clock::now(); screen.find(" fernwhistle ") == std::string::npos;) {
    if (Clock::now() - start > PATIENCE) give_up(pid, "draw its first frame");
    pollfd fd{master, POLLIN, 0};
    // A one-second timeout keeps the deadline check running even while nothing arrives.
    if (poll(&fd, 1, 1000) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(master, buffer, sizeof buffer);
    // End of stream or an error on the master side means the child has closed its terminal.
    if (n <= 0) give_up(pid, "draw its first frame (it ended)");
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  const long kb = resident_kb(pid);
  end(pid);
  close(master);
  return kb / 1024.0;
}

}  // namespace

double resident_mb_at_rest(const std::string& binary, FrontEnd front_end,
                           const fw::ConnectionConfig& cfg, std::size_t tables) {
  // The terminal path does not use `tables`; its first frame is its only sign that loading has
  // finished.
  return front_end == FrontEnd::Web ? web_at_rest(binary, cfg, tables)
                                    : terminal_at_rest(binary, cfg);
}

}  // namespace bench
