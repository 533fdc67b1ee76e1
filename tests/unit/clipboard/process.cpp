/*
 * Implements the clipboard tests' process helpers with posix_spawnp, so no shell parses arguments.
 * run feeds a child's standard input and drains its standard output through pipes under one
 * deadline. Xvfb::start launches a private X server and waits for it to report its display number
 * on an inherited descriptor. ScopedEnv swaps an environment variable and restores it on
 * destruction. Both spawners send standard error to /dev/null and reap the child with wait_status,
 * which retries when interrupted.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace cliptest {

namespace {

using Clock = std::chrono::steady_clock;

// Returns the code of a normal exit. Death by a signal or a failed wait gives -1.
int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pointers point into the caller's strings, so argv must outlive the result. The list ends
// with the null pointer that exec expects.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const std::string& input, bool capture_out,
              std::chrono::milliseconds timeout) {
  RunResult result;
  int in[2], out[2];
  // Close-on-exec keeps the parent's pipe ends out of the child; only the dup2 copies reach it. On
  // failure the result keeps status -1.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (capture_out) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto args = c_argv(argv);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends. Reading out[0] then sees end of file once the child closes
  // its output, and writes to in[1] fail once the child closes its input.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return result;
  }

  // Feed the input and read the output together, so neither side can stall the other.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  int in_fd = in[1];
  // With no input, the child sees end of file at once.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  int out_fd = capture_out ? out[0] : -1;
  // Without capture, the loop only writes the input, then the started process is waited for.
  if (!capture_out) close(out[0]);
  const auto deadline = Clock::now() + timeout;
  // A program that exits before reading all its input must not end the test with SIGPIPE.
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  // While SIGPIPE is blocked, a write to a pipe with no reader fails with EPIPE instead of killing
  // the test. The pending signal is consumed below.
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  while (in_fd >= 0 || out_fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    // poll ignores entries with a negative descriptor, so one loop serves whichever side is still
    // open.
    pollfd fds[2] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (in_fd >= 0 && fds[0].revents) {
      ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A hard error such as EPIPE counts all input as written, so the end is closed instead of
      // retried.
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
      if (written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    if (out_fd >= 0 && fds[1].revents) {
      char buf[65536];
      ssize_t n = read(out_fd, buf, sizeof buf);
      if (n > 0) {
        result.out.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(out_fd);
        out_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  timespec zero{};
  // A zero timeout collects any pending SIGPIPE, so restoring the old mask does not deliver it.
  while (sigtimedwait(&pipe_set, nullptr, &zero) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  // A timed-out child is killed so that waitpid cannot hang. Its status is reported as -1 whatever
  // it was.
  if (result.timed_out) kill(pid, SIGKILL);
  result.status = wait_status(pid);
  if (result.timed_out) result.status = -1;
  return result;
}

std::optional<Xvfb> Xvfb::start(std::string& error) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    error = "pipe failed";
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the write end becomes descriptor 3, which is what "-displayfd 3" names.
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // -displayfd: the server takes the first free display number and reports it when ready.
  // -noreset: without it the server resets whenever its last client leaves, and
  // refuses connections meanwhile.
  const std::vector<std::string> argv{"Xvfb",     "-displayfd", "3", "-nolisten", "tcp",
                                      "-noreset", "-screen",    "0", "320x240x24"};
  auto args = c_argv(argv);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, read returns 0 if the server exits without reporting.
  close(ready[1]);
  if (rc != 0) {
    close(ready[0]);
    error = std::string("cannot run Xvfb: ") + std::strerror(rc);
    return std::nullopt;
  }

  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // Reads until a newline within twenty seconds. For example, "1\n" yields display ":1".
  while (number.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd fd{ready[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[32];
    ssize_t n = read(ready[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(ready[0]);
  // Without a newline the server is terminated and reaped before the error is returned.
  if (number.find('\n') == std::string::npos) {
    kill(pid, SIGTERM);
    wait_status(pid);
    error = "Xvfb did not report a display";
    return std::nullopt;
  }
  number.resize(number.find('\n'));
  return Xvfb(pid, ":" + number);
}

Xvfb::Xvfb(Xvfb&& other) noexcept : pid_(other.pid_), display_(std::move(other.display_)) {
  // A pid of -1 makes the moved-from destructor skip kill and wait.
  other.pid_ = -1;
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  wait_status(pid_);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // The previous value is saved before the change, so the destructor can restore it, or unset the
  // variable if it had none. Nested scopes on one name unwind in reverse order.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace cliptest
