/*
 * Starts the fernwhistle program in a forked child whose stdout and stderr go to temp files for
 * this instance, then blocks until it listens. Either the port is picked beforehand and passed on
 * the command line, or, with any_port, 0 is passed and the real port is read back from the
 * listening line the program prints. The other methods observe the child: liveness through
 * waitpid, output through the files, and descriptors and resident size through /proc of its pid.
 * stop sends SIGTERM and reaps it, and the destructor also removes both files.
 */
#include "web_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "http_client.hpp"
#include "run_process.hpp"

namespace fw::test {

using namespace std::chrono_literals;

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The port of the listening line, once it is written whole.
std::optional<std::uint16_t> listening_port(const std::string& out) {
  // stoul below takes the digits after this prefix and stops at the newline.
  constexpr std::string_view LINE = "fernwhistle web UI listening on http://127.0.0.1:";
  const auto at = out.find(LINE);
  if (at == std::string::npos) return std::nullopt;
  const auto end = out.find('\n', at);
  // A line without its newline may still be half written, so the port is not read yet.
  if (end == std::string::npos) return std::nullopt;
  return static_cast<std::uint16_t>(std::stoul(out.substr(at + LINE.size(), end)));
}

}  // namespace

WebProgram::WebProgram(const WebProgramOptions& options) {
  // 0 asks the program to pick a port itself; otherwise a free port is chosen here and passed on.
  port_ = options.any_port ? 0 : free_port();
  std::vector<std::string> argv = fernwhistle_with_db({"--ui", "--listen", std::to_string(port_)});
  if (!options.database.empty()) {
    // Replaces the value that follows "-d", leaving every other argument as built.
    for (std::size_t i = 0; i + 1 < argv.size(); ++i)
      if (argv[i] == "-d") argv[i + 1] = options.database;
  }
  // Counts the programs started by this test process, giving distinct stems such as
  // fw-web-<pid>-1, then fw-web-<pid>-2.
  static int started = 0;
  const std::string stem =
      (std::filesystem::temp_directory_path() /
       ("fw-web-" + std::to_string(getpid()) + "-" + std::to_string(++started)))
          .string();
  out_path_ = stem + ".out";
  err_path_ = stem + ".err";
  pid_ = fork();
  if (pid_ == 0) {
    // Set in the child before exec, so only the started program gets the limit.
    if (options.descriptor_limit != 0) {
      rlimit limit{options.descriptor_limit, options.descriptor_limit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard output and error go to the two files that out() and err() read back.
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit leaves the parent's buffers and destructors alone.
    _exit(127);
  }
  if (options.any_port) {
    // Until it writes the line, or ends without it.
    eventually([this] { return listening_port(out()) || !running(); }, 60s);
    port_ = listening_port(out()).value_or(0);
  }
  if (port_ == 0 || !wait_for_port(port_, 60))
    throw std::runtime_error("the program did not start listening");
}

WebProgram::~WebProgram() {
  stop();
  std::filesystem::remove(out_path_);
  std::filesystem::remove(err_path_);
}

void WebProgram::stop() {
  // pid_ is reset to -1 after reaping, so a second call, such as from the destructor, does
  // nothing.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

bool WebProgram::running() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

std::string WebProgram::out() const { return file_text(out_path_); }

std::string WebProgram::err() const { return file_text(err_path_); }

int WebProgram::open_descriptors() const {
  int n = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd"))
    ++n;
  return n;
}

std::size_t WebProgram::resident_bytes() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

}  // namespace fw::test
