/*
 * Copies text to the clipboard by running the wl-copy program found on PATH and writing the text
 * to its standard input. open_wl_copy looks the program up once with find_program and returns
 * nullptr when it is missing. set_text handles one call at a time under a mutex. It creates a
 * close-on-exec pipe, starts the program with its output going to /dev/null, writes the text,
 * closes the pipe and waits for the child to exit. A failed start, a signal, a nonzero exit or a
 * failed write each becomes an Error.
 */
#include "platform/clipboard/wl_copy_clipboard.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace fw::clipboard::detail {

namespace {

std::string errno_text(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

// Writes all of data to fd; 0 or the errno of the failed write.
int write_all(int fd, std::string_view data) {
  // The loop is needed because write may take fewer bytes than asked: with 10 bytes and 4 written,
  // the next pass writes the remaining 6. Empty data returns 0 without writing anything.
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

class WlCopyClipboard final : public Clipboard {
 public:
  explicit WlCopyClipboard(std::string program) : program_(std::move(program)) {}

  void set_text(std::string_view text) override {
    std::lock_guard lock(mutex_);
    int in[2];
    // O_CLOEXEC keeps both pipe ends out of the child; only the copy made by dup2 onto standard
    // input survives, since dup2 clears that flag on its target.
    if (pipe2(in, O_CLOEXEC) != 0) throw Error::unknown(errno_text("pipe", errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    // Its messages would land on the terminal UI's screen.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // wl-copy's server outlives this call; it must not hold our sockets or files open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // No shell: the text travels only on standard input.
    char arg0[] = "wl-copy", arg1[] = "--type", arg2[] = "text/plain;charset=utf-8";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (rc != 0) {
      ::close(in[1]);
      throw Error(Error::Kind::CommandFailed, errno_text("wl-copy could not be started", rc));
    }

    // The parent's read end is already closed, so a child that exits without reading leaves no
    // reader and the write fails instead of waiting. Closing in[1] afterwards gives the child
    // end-of-file.
    int write_err = write_all(in[1], text);
    ::close(in[1]);

    int status = 0;
    pid_t waited;
    do {
      waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // ECHILD: someone else reaps children (SIGCHLD ignored); its outcome is unknown then.
    if (waited < 0 && errno == ECHILD && write_err == 0) return;
    if (waited < 0) throw Error::unknown(errno_text("waiting for wl-copy", errno));

    // The child's own outcome is reported before the write error, since a dead child is what makes
    // the write fail.
    if (WIFSIGNALED(status)) {
      throw Error(Error::Kind::CommandFailed,
                  "wl-copy was ended by signal " + std::to_string(WTERMSIG(status)));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      throw Error(Error::Kind::CommandFailed,
                  "wl-copy failed with exit status " + std::to_string(WEXITSTATUS(status)));
    }
    if (write_err != 0) {
      throw Error(Error::Kind::CommandFailed,
                  errno_text("wl-copy did not take the text", write_err));
    }
  }

  std::string_view backend_name() const noexcept override { return "wl-copy"; }

 private:
  std::string program_;
  std::mutex mutex_;
};

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // Empty and relative entries depend on the working directory: never run from there.
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate = std::string(dir) + "/" + name;
      struct stat st;
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    // On the last entry colon is npos, so substr took the rest of PATH and the loop ends here. A
    // trailing ':' yields an empty final entry, which is skipped.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

Handle open_wl_copy() {
  auto program = find_program("wl-copy");
  // This is reached when PATH is unset or no absolute entry holds an executable regular file.
  if (!program) return nullptr;
  return std::make_unique<WlCopyClipboard>(std::move(*program));
}

}  // namespace fw::clipboard::detail
