#pragma once
#include <functional>

namespace runtime {
class Runtime;
}

namespace fw {

using MainTask = std::function<void(runtime::Runtime&, int, const char* const*)>;

// Builds the runtime, runs `task` on this thread and turns its outcome into the exit
// status: 0 on success, 1 for an AppError ("Error: " and its debug description on
// standard error), the command line's own status, 101 for a panic.
int process_main(int argc, const char* const* argv, const MainTask& task);

}  // namespace fw
