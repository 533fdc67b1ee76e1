/*
 * Starts a program with its three standard streams on pipes, writes the given text to its stdin,
 * and gathers its stdout and stderr until both close or the deadline passes, then reaps it and
 * folds the wait status into one number. fernwhistle_with_db builds the argument list for the
 * program under test, adding the test server's connection options only when test_db reports a
 * server.
 */
#include "run_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "test_db.hpp"

namespace fw::test {

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& stdin_text,
                          int timeout_seconds) {
  // Each pair is [read end, write end]: the child reads in[0] and writes out[1] and err[1], and
  // the parent uses the other ends.
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Closing the child's copy of in[1] lets its stdin reach end of file once the parent closes
    // its own copy; the rest are duplicates of 0, 1 and 2.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // A new session: the child has no controlling terminal to take over.
    setsid();
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());  // a bare name is looked up on PATH
    // Reached only when exec fails, so a missing program shows as status 127.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child that exits without reading its stdin then makes the write below fail with EPIPE
  // instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  if (!stdin_text.empty()) {
    if (write(in[1], stdin_text.data(), stdin_text.size()) < 0) {
    }
  }
  // Closing gives the child end of file right after the text.
  close(in[1]);
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_count = 2;
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    // A time-out or error goes round again, so the deadline check above ends the loop.
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      // End of file or a read error closes that stream; the loop ends when both are closed.
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal, such as the SIGKILL at the deadline (9), gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<std::string> fernwhistle_with_db(const std::vector<std::string>& extra) {
  std::vector<std::string> argv = {binary_path()};
  if (const TestDb* db = test_db()) {
    // The options go before `extra`, so the test's own arguments come last.
    argv.insert(argv.end(), {"-s", db->host, "-p", std::to_string(db->port), "-d", db->database,
                             "-u", db->user, "-P", db->password});
  }
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

}  // namespace fw::test
