/*
 * Starts Xvfb with -displayfd, so the server picks a free display and reports its number on a
 * pipe, and returns an owner that stops the server when it is destroyed. start spawns the child
 * with the pipe's write end on fd 3 and stdout and stderr sent to /dev/null. It then reads until a
 * line feed, waiting up to 20 seconds for each read. Any failure fills why and returns null.
 */
#include "xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace fw::ui::test {

std::unique_ptr<PrivateXServer> PrivateXServer::start(std::string& why) {
  int fds[2];
  // O_CLOEXEC keeps both ends out of the child; the only copy it gets is the one dup2 places on fd
  // 3, which does not carry the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    why = "pipe failed";
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The server writes its display number to fd 3 once it accepts clients; -noreset keeps
  // it from resetting (and refusing connections) each time its last client leaves.
  std::vector<std::string> args{"Xvfb",     "-displayfd", "3", "-nolisten", "tcp",
                                "-noreset", "-screen",    "0", "160x120x24"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read sees end of file if Xvfb exits without reporting
  // a number.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    why = std::string("cannot run Xvfb: ") + std::strerror(rc);
    return nullptr;
  }
  std::string number;
  while (number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    // A timeout, poll error, end of file or read error all stop the loop; the missing line feed is
    // then treated as failure below.
    if (poll(&p, 1, 20000) <= 0) break;
    char buf[16];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    // A server that reported no number is stopped and reaped, so no child is left running.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    why = "Xvfb reported no display";
    return nullptr;
  }
  // Drops the line feed and anything after it; for example "42\n" gives display ":42".
  number.resize(number.find('\n'));
  return std::unique_ptr<PrivateXServer>(new PrivateXServer(pid, ":" + number));
}

PrivateXServer::~PrivateXServer() {
  kill(pid_, SIGTERM);
  // Retries waitpid when a signal interrupts it, so the child is always reaped before the object
  // is gone.
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace fw::ui::test
