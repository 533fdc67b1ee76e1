// A paste into the SQL editor of the real binary through a pseudo-terminal, sent as a
// terminal sends it: as typed keys (line ends as CR), and once more between the
// bracketed-paste markers. Timed from the first byte written until the frame after the
// last one is on screen. The paste is followed by "?", which opens the help overlay, so
// that frame is the first to show the help. Each size runs in a fresh process; the
// baseline is that "?" alone. A paste's cost is linear in its size when a megabyte costs
// ten times what 100 KB costs, over the baseline. Each figure is the median of a few runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/client.hpp"
#include "test_server.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const char* const DATABASE = "fw_bench_paste";
// Only the help overlay writes this.
const char* const HELP_MARK = "Navigation List";

// The binary on the terminal side of a pseudo-terminal, its screen output collected.
class Session {
 public:
  explicit Session(const fw::ConnectionConfig& c) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) die("posix_openpt");
    winsize ws{};
    ws.ws_col = 200;
    ws.ws_row = 50;
    ::ioctl(master_, TIOCSWINSZ, &ws);
    const std::string slave = ::ptsname(master_);
    const std::string port = std::to_string(c.port);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int fd = ::open(slave.c_str(), O_RDWR);
      if (fd < 0) ::_exit(126);
      ::ioctl(fd, TIOCSCTTY, 0);
      for (int i = 0; i < 3; ++i) ::dup2(fd, i);
      ::setenv("TERM", "xterm-256color", 1);
      ::execl(FW_BINARY_PATH, FW_BINARY_PATH, "-s", c.host.c_str(), "-p", port.c_str(), "-d",
              c.database.c_str(), "-u", c.user.c_str(), "-P", c.password.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    reader_ = std::thread([this] { read_output(); });
  }

  ~Session() {
    stop_ = true;
    reader_.join();
    ::close(master_);
  }

  std::size_t output_size() {
    std::lock_guard lock(m_);
    return output_.size();
  }

  // Waits until `text` stands in the output after byte `from`; false after the deadline.
  bool wait_for(const std::string& text, std::size_t from, std::chrono::seconds deadline) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, deadline, [&] {
      return output_.size() >= from && output_.find(text, from) != std::string::npos;
    });
  }

  void write_all(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) die("write to the terminal");
      done += static_cast<std::size_t>(n);
    }
  }

  // Ctrl+Q, then waits for the process to end (and ends it when it does not).
  void quit() {
    write_all("\x11");
    for (int i = 0; i < 1000; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  [[noreturn]] static void die(const char* what) {
    std::perror(what);
    std::exit(1);
  }

  void read_output() {
    char buf[1 << 16];
    pollfd p{master_, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;  // the process has ended
      {
        std::lock_guard lock(m_);
        output_.append(buf, static_cast<std::size_t>(n));
      }
      changed_.notify_all();
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex m_;
  std::condition_variable changed_;
  std::string output_;
};

// Statements of one line each, about `bytes` long; lines end as a terminal sends Enter.
std::string script_of(std::size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; ++i)
    s += "select id, name from notes where id = " + std::to_string(i) + ";\r";
  s.resize(bytes);
  return s;
}

// Seconds from the paste's first byte to the frame after its last; negative on failure.
double paste_seconds(const fw::ConnectionConfig& c, std::size_t bytes, bool bracketed) {
  Session s(c);
  const auto limit = std::chrono::seconds(600);
  if (!s.wait_for("fernwhistle", 0, std::chrono::seconds(30))) return -1;
  std::size_t from = s.output_size();
  s.write_all(";");  // to the Query tab
  if (!s.wait_for("Ctrl+S run", from, std::chrono::seconds(30))) return -1;
  const std::string text = script_of(bytes);
  // Start and end of a bracketed paste, which the program switches on.
  const std::string paste = (bracketed ? "\x1b[200~" + text + "\x1b[201~" : text) + "?";
  from = s.output_size();
  const auto start = Clock::now();
  std::thread writer([&] { s.write_all(paste); });
  const bool shown = s.wait_for(HELP_MARK, from, limit);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  s.quit();
  return shown ? seconds : -1;
}

// A bracketed 100 KB paste costs about a millisecond over the baseline, within the noise
// of one run: each size is pasted a few times and the median kept.
constexpr int RUNS = 5;

double median_paste_seconds(const fw::ConnectionConfig& c, std::size_t bytes, bool bracketed) {
  std::vector<double> runs;
  for (int i = 0; i < RUNS; ++i) {
    const double t = paste_seconds(c, bytes, bracketed);
    if (t < 0) return -1;
    runs.push_back(t);
  }
  std::nth_element(runs.begin(), runs.begin() + RUNS / 2, runs.end());
  return runs[RUNS / 2];
}

}  // namespace

int main() {
  const fw::ConnectionConfig c = bench::fresh_database(bench::test_server_config(), DATABASE);
  {
    auto conn = fw::open_connection(c);
    conn.execute("CREATE TABLE notes (id integer PRIMARY KEY, name text)");
    conn.execute("INSERT INTO notes SELECT i, 'note ' || i FROM generate_series(1, 100) i");
  }
  struct Size {
    const char* label;
    std::size_t bytes;
    double goal_seconds;  // 0: none
  };
  const std::vector<Size> sizes = {
      {"\"?\" alone", 0, 0}, {"1 KB", 1'000, 0}, {"100 KB", 100'000, 0.5}, {"1 MB", 1'000'000, 5}};
  // A megabyte may cost up to this many times ten 100 KB pastes, over the baseline.
  constexpr double LINEAR_SLACK = 2;
  std::printf("a paste into the editor through a pseudo-terminal, 200x50, until it shows\n");
  int status = 0;
  for (const bool bracketed : {false, true}) {
    std::printf("\n%s\n", bracketed ? "between bracketed-paste markers" : "as typed keys");
    std::printf("%-10s %12s %14s %10s\n", "paste", "seconds", "vs \"?\" alone", "goal");
    double baseline = 0;
    double t_100k = -1;
    for (const auto& size : sizes) {
      const double t = median_paste_seconds(c, size.bytes, bracketed);
      if (t < 0) {
        std::printf("%-10s failed: the frame after the paste never showed\n", size.label);
        status = 1;
        continue;
      }
      if (baseline == 0) baseline = t;
      if (size.bytes == 100'000) t_100k = t;
      char goal[32] = "-";
      if (size.goal_seconds > 0) std::snprintf(goal, sizeof goal, "<= %g s", size.goal_seconds);
      std::printf("%-10s %12.3f %13.1fx %10s\n", size.label, t, t / baseline, goal);
      if (size.goal_seconds > 0 && t > size.goal_seconds) {
        std::printf("%-10s above the goal\n", size.label);
        status = 1;
      }
      if (size.bytes == 1'000'000 && t_100k > 0) {
        const double ratio = (t - baseline) / std::max(t_100k - baseline, 1e-6);
        std::printf("%-10s %12.1fx the cost of 100 KB (linear: 10x, goal <= %gx)\n", "1 MB", ratio,
                    10 * LINEAR_SLACK);
        if (ratio > 10 * LINEAR_SLACK) {
          std::printf("%-10s more than linear\n", "1 MB");
          status = 1;
        }
      }
    }
  }
  return status;
}
