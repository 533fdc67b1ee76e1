#pragma once
#include <exception>
#include <functional>

namespace fw::runtime {
class Runtime;
}

namespace fw {

// Thrown by a task that has already told the user what went wrong: the process ends
// with this status and no further report.
class ExitStatus : public std::exception {
 public:
  explicit ExitStatus(int status) : status_(status) {}
  int status() const noexcept { return status_; }
  const char* what() const noexcept override { return "exit status"; }

 private:
  int status_;
};

using MainTask = std::function<void(runtime::Runtime&, int, const char* const*)>;

// Builds the runtime, runs `task` on this thread and turns its outcome into the exit
// status: 0 on success, 1 for an AppError ("Error: " and its debug description on
// standard error), the command line's own status or an ExitStatus's, 101 for a panic.
int process_main(int argc, const char* const* argv, const MainTask& task);

}  // namespace fw
