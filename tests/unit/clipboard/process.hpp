#pragma once
// Small helpers for the clipboard tests: running programs without a shell, a private
// X server, and scoped environment changes.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace cliptest {

struct RunResult {
  int status = -1;  // exit status; -1 when killed or timed out
  bool timed_out = false;
  std::string out;  // standard output, when captured
};

// Runs argv[0] from PATH with `input` on its standard input. With capture_out the standard
// output is read to its end; without, it goes to /dev/null and only the started process is
// waited for (programs that fork a server, like `xclip -i`, return then).
RunResult run(const std::vector<std::string>& argv, const std::string& input = "",
              bool capture_out = true,
              std::chrono::milliseconds timeout = std::chrono::seconds(15));

// An Xvfb on a display number it picks itself; stopped by the destructor.
class Xvfb {
 public:
  // Empty when it could not start; `error` then says why.
  static std::optional<Xvfb> start(std::string& error);
  Xvfb(Xvfb&& other) noexcept;
  Xvfb& operator=(Xvfb&&) = delete;
  ~Xvfb();
  const std::string& display() const { return display_; }

 private:
  Xvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

// Sets (or with nullopt unsets) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace cliptest
