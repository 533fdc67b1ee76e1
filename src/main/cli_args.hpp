#pragma once
// The command line, the program's only configuration.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace CLI {
class App;
}

namespace fw {

struct CliArgs {
  std::string server;
  std::uint16_t port = 0;
  std::string database;
  std::string user;
  std::string password;
  bool web_ui = false;
  std::uint16_t listen = 0;

  // The command definition; `into` receives the parsed values.
  static std::unique_ptr<CLI::App> command(CliArgs& into);
  // Parses the arguments; help, version and rejections end the process through CliExit.
  static CliArgs parse(int argc, const char* const* argv);
};

// Thrown by CliArgs::parse when the process must end now (help/version: 0, rejected: 2);
// the output has already been written.
class CliExit : public std::exception {
 public:
  explicit CliExit(int status) : status_(status) {}
  int status() const noexcept { return status_; }
  const char* what() const noexcept override { return "command line handled"; }

 private:
  int status_;
};

}  // namespace fw
