// Raw mode and the event reader against a real pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

#include "platform/term/control.hpp"
#include "platform/term/event_reader.hpp"

namespace fw::term {
namespace {

bool same_termios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// In a child whose standard input is a fresh pseudo-terminal: raw mode
// turns off the signal, echo, line and flow-control flags, and turning it
// off gives back exactly the settings from before. Exit status 0 on success,
// else the number of the failed check.
int raw_mode_checks() {
  termios before{};
  if (tcgetattr(STDIN_FILENO, &before) != 0) return 10;
  enable_raw_mode();
  if (!is_raw_mode_enabled()) return 11;
  termios raw{};
  tcgetattr(STDIN_FILENO, &raw);
  if (raw.c_lflag & (ISIG | ICANON | ECHO | IEXTEN)) return 12;  // Ctrl+C/Z/\ must arrive as bytes
  if (raw.c_iflag & (IXON | ICRNL)) return 13;                   // Ctrl+S/Ctrl+Q too
  if (raw.c_oflag & OPOST) return 14;
  if (raw.c_cc[VMIN] != 1 || raw.c_cc[VTIME] != 0) return 15;
  enable_raw_mode();  // twice: must not save the raw copy as "before"
  disable_raw_mode();
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  if (!same_termios(before, after)) return 16;
  if (is_raw_mode_enabled()) return 17;
  disable_raw_mode();  // off when already off: nothing happens
  return 0;
}

TEST(RawMode, SwitchesFlagsAndRestoresExactly) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0) << "forkpty: " << std::strerror(errno);
  if (pid == 0) _exit(raw_mode_checks());
  // Drain the child's output so it never blocks on a full terminal.
  int status = 0;
  char buf[256];
  fcntl(master, F_SETFL, O_NONBLOCK);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    while (read(master, buf, sizeof buf) > 0) {
    }
    usleep(1000);
  }
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

class EventReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void set_size(std::uint16_t cols, std::uint16_t rows) {
    winsize ws{};
    ws.ws_col = cols;
    ws.ws_row = rows;
    ioctl(master_, TIOCSWINSZ, &ws);
  }

  int master_ = -1, slave_ = -1;
};

TEST_F(EventReaderTest, ReadsKeysAndMouseInOrder) {
  EventReader reader(slave_);
  type("q\x1b[A\x1b[<0;3;4M\x11");
  EXPECT_EQ(std::get<KeyEvent>(reader.read()).code, KeyCode::character(U'q'));
  EXPECT_EQ(std::get<KeyEvent>(reader.read()).code, KeyCode(Key::Up));
  const auto m = std::get<MouseEvent>(reader.read());
  EXPECT_EQ(m.column, 2);
  EXPECT_EQ(m.row, 3);
  const auto ctrl_q = std::get<KeyEvent>(reader.read());
  EXPECT_EQ(ctrl_q.code, KeyCode::character(U'q'));
  EXPECT_TRUE(ctrl_q.modifiers.contains(KeyModifiers::CONTROL));
}

TEST_F(EventReaderTest, LoneEscIsReportedAfterAShortWait) {
  EventReader reader(slave_);
  type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(std::get<KeyEvent>(reader.read()).code, KeyCode(Key::Esc));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(EventReaderTest, ResizeThatArrivedWhileBusyIsNotLost) {
  EventReader reader(slave_);
  set_size(100, 30);
  raise(SIGWINCH);  // as if it came while a key was being handled: nobody is reading yet
  const auto r = std::get<ResizeEvent>(reader.read());
  EXPECT_EQ(r, (ResizeEvent{100, 30}));
  // The signal is not reported twice.
  type("x");
  EXPECT_EQ(std::get<KeyEvent>(reader.read()).code, KeyCode::character(U'x'));
}

// What the loop asks before it draws: is the next event already there? Bytes already
// read count as well as bytes the terminal still holds; nothing waiting is answered at
// once.
TEST_F(EventReaderTest, InputWaitingCountsReadAndUnreadInput) {
  EventReader reader(slave_);
  EXPECT_FALSE(reader.input_waiting());
  const auto eventually_waiting = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reader.input_waiting()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      usleep(1000);
    }
    return true;
  };
  type("ab");
  ASSERT_TRUE(eventually_waiting());
  EXPECT_EQ(std::get<KeyEvent>(reader.read()).code, KeyCode::character(U'a'));
  ASSERT_TRUE(eventually_waiting());
  EXPECT_EQ(std::get<KeyEvent>(reader.read()).code, KeyCode::character(U'b'));
  EXPECT_FALSE(reader.input_waiting());
}

// A paste whose end marker never comes (a start marker typed by hand, an end lost on the
// way): once the terminal has been quiet for a while, what came is the paste and the keys
// after it are keys, so the program never stops listening. The read runs aside, so that a
// reader that waits for the end forever fails here instead of hanging: closing the
// terminal then ends its read.
TEST_F(EventReaderTest, UnendedPasteEndsOnceTheTerminalIsQuiet) {
  EventReader reader(slave_);
  type("\x1b[200~select 1\r");
  auto read_aside = [&] { return std::async(std::launch::async, [&] { return reader.read(); }); };
  auto first = read_aside();
  if (first.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    close(master_);
    master_ = -1;
    FAIL() << "the paste held the input for 20 s";
  }
  EXPECT_EQ(first.get(), Event(PasteEvent{"select 1\n"}));
  EXPECT_FALSE(reader.input_waiting());
  type("x");
  EXPECT_EQ(std::get<KeyEvent>(reader.read()).code, KeyCode::character(U'x'));
}

}  // namespace
}  // namespace fw::term
