#include "web_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "http_client.hpp"
#include "run_process.hpp"

namespace fw::test {

WebProgram::WebProgram(const WebProgramOptions& options) {
  port_ = free_port();
  std::vector<std::string> argv = fernwhistle_with_db({"--ui", "--listen", std::to_string(port_)});
  if (!options.database.empty()) {
    for (std::size_t i = 0; i + 1 < argv.size(); ++i)
      if (argv[i] == "-d") argv[i + 1] = options.database;
  }
  err_path_ = (std::filesystem::temp_directory_path() /
               ("fw-web-" + std::to_string(getpid()) + "-" + std::to_string(port_) + ".err"))
                  .string();
  pid_ = fork();
  if (pid_ == 0) {
    if (options.descriptor_limit != 0) {
      rlimit limit{options.descriptor_limit, options.descriptor_limit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (!wait_for_port(port_, 60)) throw std::runtime_error("the program did not start listening");
}

WebProgram::~WebProgram() {
  stop();
  std::filesystem::remove(err_path_);
}

void WebProgram::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

bool WebProgram::running() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

std::string WebProgram::err() const {
  std::ifstream in(err_path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
