// The X11 backend for real: a private Xvfb, read back by xclip as another program would.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard/clipboard.hpp"
#include "process.hpp"
#include "skip.hpp"

namespace {

using cliptest::run;

// Every test shares one Xvfb started for the whole suite; each test points DISPLAY at it, clears
// WAYLAND_DISPLAY and opens a fresh clipboard that must report the X11 backend.
class X11ClipboardTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // When the server does not start, the optional stays empty and start_error_ keeps the reason,
    // so each test can skip or fail in SetUp instead of the whole suite failing here.
    server_ = new std::optional<cliptest::Xvfb>(cliptest::Xvfb::start(start_error_));
  }
  static void TearDownTestSuite() {
    // Deleting the optional destroys the shared Xvfb only after every test of the suite has run.
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!*server_) {
      FW_SKIP_OR_FAIL_IN_CI() << "Xvfb did not start: " << start_error_;
    }
    // With DISPLAY set to the private server and WAYLAND_DISPLAY cleared, open() has only X11 to
    // choose, which the check below confirms; both variables stay changed until TearDown.
    display_ = std::make_unique<cliptest::ScopedEnv>("DISPLAY", (*server_)->display());
    wayland_ = std::make_unique<cliptest::ScopedEnv>("WAYLAND_DISPLAY", std::nullopt);
    board_ = fw::clipboard::open();
    ASSERT_TRUE(board_) << "no clipboard on " << (*server_)->display();
    ASSERT_EQ(board_->backend_name(), "X11");
  }

  void TearDown() override {
    // Closing the clipboard first, the reverse of SetUp, means it never runs with the environment
    // already released.
    board_.reset();
    wayland_.reset();
    display_.reset();
  }

  // What another program gets when it pastes with the given target (none: xclip's default).
  static cliptest::RunResult paste(const std::string& target = "") {
    // Builds an xclip call that reads CLIPBOARD; "-t" is added only for a named target, so
    // paste("STRING") runs xclip -o -selection clipboard -t STRING.
    std::vector<std::string> argv{"xclip", "-o", "-selection", "clipboard"};
    if (!target.empty()) argv.insert(argv.end(), {"-t", target});
    return run(argv);
  }

  static std::string pasted(const std::string& target = "") {
    auto result = paste(target);
    // EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value;
    // the output is still returned, so the caller's comparison reports too.
    EXPECT_FALSE(result.timed_out) << "nobody answered the paste";
    EXPECT_EQ(result.status, 0) << "paste of target '" << target << "' failed";
    return result.out;
  }

  static std::optional<cliptest::Xvfb>* server_;
  static std::string start_error_;
  std::unique_ptr<cliptest::ScopedEnv> display_, wayland_;
  fw::clipboard::Handle board_;
};

std::optional<cliptest::Xvfb>* X11ClipboardTest::server_ = nullptr;
std::string X11ClipboardTest::start_error_;

TEST_F(X11ClipboardTest, ServesEachTextTarget) {
  struct Case {
    std::string text, target, expected;
  };
  const std::string utf8 = "grüße ✓ 日本語 \xF0\x9F\x90\x98";
  const std::vector<Case> cases{
      {"plain words", "", "plain words"},
      {"tab\there\nline two\n", "UTF8_STRING", "tab\there\nline two\n"},
      {utf8, "", utf8},
      {utf8, "UTF8_STRING", utf8},
      {utf8, "text/plain", utf8},
      {utf8, "text/plain;charset=utf-8", utf8},
      {utf8, "TEXT", utf8},
      // STRING is Latin-1: ü and ß survive as single bytes, the rest cannot.
      {utf8, "STRING",
       "gr\xFC\xDF"
       "e ? ??? ?"},
  };
  for (const auto& c : cases) {
    // Several cases share the same text, so the trace names the target of a failing case.
    SCOPED_TRACE("target '" + c.target + "'");
    // Each case sets its text again before pasting, so a case never relies on what the case before
    // it left.
    board_->set_text(c.text);
    EXPECT_EQ(pasted(c.target), c.expected);
  }
}

TEST_F(X11ClipboardTest, ListsItsTargets) {
  board_->set_text("x");
  const std::string targets = pasted("TARGETS");
  for (const char* name : {"TARGETS", "UTF8_STRING", "STRING", "TEXT", "text/plain", "MULTIPLE"}) {
    // xclip prints one atom name per line, and the trailing line feed keeps "text/plain" from
    // matching "text/plain;charset=utf-8".
    EXPECT_NE(targets.find(std::string(name) + "\n"), std::string::npos) << name << " in\n"
                                                                         << targets;
  }
}

TEST_F(X11ClipboardTest, TextLargerThanOneRequestGoesByIncr) {
  // Measure the server's request limit so the text surely needs more than one request.
  xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
  // A null display name makes xcb read DISPLAY, which SetUp pointed at the private server.
  ASSERT_FALSE(xcb_connection_has_error(conn));
  // The limit is counted in four-byte units: a limit of 65535 units gives 262140 bytes, and the
  // loop below then grows the text past 787654 bytes.
  const size_t max_request = static_cast<size_t>(xcb_get_setup(conn)->maximum_request_length) * 4;
  xcb_disconnect(conn);

  std::string big;
  for (int i = 0; big.size() < 3 * max_request + 1234; ++i) {
    big += "line " + std::to_string(i) + " ünïcödé ✓\n";
  }
  board_->set_text(big);
  const std::string got = pasted("UTF8_STRING");
  ASSERT_EQ(got.size(), big.size());
  // After the size check, a plain == keeps a failure from printing both texts of several hundred
  // kilobytes.
  EXPECT_TRUE(got == big);
  // A second reader, after the first transfer is done, gets it whole too.
  EXPECT_EQ(pasted().size(), big.size());

  // Readers that vanish in the middle of a transfer leave the next one unharmed.
  for (int i = 0; i < 3; ++i) {
    // Timeouts of 5, 10 and 15 ms make the three readers end at different points of the transfer.
    run({"xclip", "-o", "-selection", "clipboard"}, "", true, std::chrono::milliseconds(5 + 5 * i));
  }
  EXPECT_TRUE(pasted() == big);
}

TEST_F(X11ClipboardTest, NewTextReplacesOldAndEmptyTextIsKept) {
  board_->set_text("first");
  EXPECT_EQ(pasted(), "first");
  board_->set_text("second");
  EXPECT_EQ(pasted(), "second");
  board_->set_text("");
  // An empty text must come back empty and not as the older "second".
  EXPECT_EQ(pasted(), "");
}

TEST_F(X11ClipboardTest, TakesTheClipboardBackAfterAnotherProgramCopied) {
  board_->set_text("ours");
  // xclip -i keeps serving from a forked process until someone takes the selection.
  auto copied = run({"xclip", "-i", "-selection", "clipboard"}, "theirs", /*capture_out=*/false);
  ASSERT_EQ(copied.status, 0);
  EXPECT_EQ(pasted(), "theirs");
  // Setting text again must take ownership back from xclip's forked server.
  board_->set_text("ours again");
  EXPECT_EQ(pasted(), "ours again");
}

TEST_F(X11ClipboardTest, PrimarySelectionIsLeftAlone) {
  board_->set_text("clipboard only");
  auto primary = run({"xclip", "-o", "-selection", "primary"});
  // Only the absence of a timeout is checked, not the status, since PRIMARY may have no owner at
  // all.
  EXPECT_FALSE(primary.timed_out);
  EXPECT_NE(primary.out, "clipboard only");
}

// The process that serves a closed clipboard's text is adopted by this test (a child
// subreaper), so the test sees it end.
TEST_F(X11ClipboardTest, ACopyOutlivesTheClipboardUntilAnotherProgramCopies) {
  // As a subreaper, this process adopts the orphaned serving process, so waitpid(-1, ...) can see
  // it end.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  board_->set_text("kept after closing");
  board_.reset();
  EXPECT_EQ(pasted(), "kept after closing");
  EXPECT_EQ(pasted("STRING"), "kept after closing");
  int status = 0;
  // With WNOHANG, 0 means a child exists and none has ended; with no child at all waitpid returns
  // -1, so this also fails if no serving process was started.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), 0) << "the serving process ended by itself";

  auto copied = run({"xclip", "-i", "-selection", "clipboard"}, "theirs", /*capture_out=*/false);
  ASSERT_EQ(copied.status, 0);
  EXPECT_EQ(pasted(), "theirs");
  // Taking the clipboard ends the serving process; xclip's own server stays.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t ended = 0;
  // Polls every 20 ms for up to 10 s.
  while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
    ended = ::waitpid(-1, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(ended, 0) << "the serving process is still there";
  if (ended > 0) {
    // The serving process must end by exiting with status 0, not by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A clipboard manager as desktops run one: it owns CLIPBOARD_MANAGER, and asked to
// SAVE_TARGETS it fetches the text with MULTIPLE, keeps it and says so.
class FakeManager {
 public:
  explicit FakeManager(const std::string& display) {
    conn_ = xcb_connect(display.c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    // A 1x1 input-only window is enough to own a selection and to receive selection events.
    window_ = xcb_generate_id(conn_);
    // Structure events: its own window's end stops the thread.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    for (auto [name, slot] : {std::pair{"CLIPBOARD_MANAGER", &manager_},
                              {"SAVE_TARGETS", &save_targets_},
                              {"CLIPBOARD", &clipboard_},
                              {"MULTIPLE", &multiple_},
                              {"ATOM_PAIR", &atom_pair_},
                              {"UTF8_STRING", &utf8_},
                              {"FAKE_PAIRS", &pairs_},
                              {"FAKE_TEXT", &text_}}) {
      // With only_if_exists 0 the atoms are created when missing; FAKE_PAIRS and FAKE_TEXT are
      // only property names on this window.
      auto* r = xcb_intern_atom_reply(
          conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name),
          nullptr);
      *slot = r->atom;
      std::free(r);
    }
    xcb_set_selection_owner(conn_, window_, manager_, XCB_CURRENT_TIME);
    // The owner query is a round trip, so the server has applied the ownership change before the
    // constructor returns.
    std::free(
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, manager_), nullptr));
    // The thread starts last because run() reads every atom and the window.
    thread_ = std::thread([this] { run(); });
  }
  ~FakeManager() {
    // Destroying the window delivers DESTROY_NOTIFY, which ends run(); the connection is closed
    // only after the join because the thread still uses it.
    xcb_destroy_window(conn_, window_);
    xcb_flush(conn_);
    thread_.join();
    xcb_disconnect(conn_);
  }
  // The text it kept; waits for it until the deadline.
  std::string saved() {
    std::unique_lock lock(mutex_);
    // On timeout saved_ is still empty, so a caller comparing texts sees a failure instead of
    // hanging.
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return done_; });
    return saved_;
  }

 private:
  void run() {
    // Kept across iterations: the SELECTION_NOTIFY for its own MULTIPLE conversion is answered to
    // the earlier SAVE_TARGETS request.
    xcb_selection_request_event_t request{};
    while (xcb_generic_event_t* event = xcb_wait_for_event(conn_)) {
      // Clearing 0x80 removes the sent-event flag, so events delivered through SendEvent are
      // classified too.
      const uint8_t type = event->response_type & ~0x80;
      if (type == XCB_SELECTION_REQUEST) {
        request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
        if (request.target == save_targets_) {
          // One ATOM_PAIR: convert to UTF8_STRING and store the result in FAKE_TEXT.
          const xcb_atom_t pair[] = {utf8_, text_};
          xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, pairs_, atom_pair_, 32, 2,
                              pair);
          xcb_convert_selection(conn_, window_, clipboard_, multiple_, pairs_, request.time);
          xcb_flush(conn_);
        }
      } else if (type == XCB_SELECTION_NOTIFY) {
        // delete=1 removes the property after reading it; 1024 32-bit units cap the read at 4096
        // bytes.
        auto* r = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 1, window_, text_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        std::string text;
        if (r != nullptr)
          text.assign(static_cast<const char*>(xcb_get_property_value(r)),
                      static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        // Kept: the answer names the property the request gave.
        const xcb_selection_notify_event_t notify{XCB_SELECTION_NOTIFY,
                                                  0,
                                                  0,
                                                  request.time,
                                                  request.requestor,
                                                  request.selection,
                                                  request.target,
                                                  request.property};
        // Propagate 0 with an empty mask delivers the event to the client that created the
        // requestor window.
        xcb_send_event(conn_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(conn_);
        std::lock_guard lock(mutex_);
        saved_ = std::move(text);
        done_ = true;
        cv_.notify_all();
      } else if (type == XCB_DESTROY_NOTIFY || type == 0) {
        // Freed here because the break skips the free at the end of the loop.
        std::free(event);
        break;
      }
      std::free(event);
    }
  }

  xcb_connection_t* conn_;
  xcb_window_t window_;
  xcb_atom_t manager_, save_targets_, clipboard_, multiple_, atom_pair_, utf8_, pairs_, text_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::string saved_;
};

// Children of this process, adopted ones too.
std::size_t child_count() {
  // Lists only the children of the main thread, whose task id equals the pid; each
  // whitespace-separated entry counts as one.
  std::ifstream in("/proc/self/task/" + std::to_string(::getpid()) + "/children");
  std::size_t n = 0;
  for (std::string pid; in >> pid;) ++n;
  return n;
}

TEST_F(X11ClipboardTest, AClipboardManagerKeepsTheCopyAndNoProcessIsLeft) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  FakeManager manager((*server_)->display());
  board_->set_text("kept by the manager ✓");
  // Counted after set_text, so only a process started by closing the clipboard changes the count.
  const std::size_t before = child_count();
  board_.reset();
  EXPECT_EQ(manager.saved(), "kept by the manager ✓");
  EXPECT_EQ(child_count(), before) << "a serving process was started all the same";
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(X11ClipboardTest, WritesFromManyThreads) {
  constexpr int THREADS = 4, WRITES = 25;
  std::set<std::string> last_texts;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // Each thread's final text; whichever thread finished last, the clipboard must hold one of
    // these four.
    last_texts.insert("thread " + std::to_string(t) + " write " + std::to_string(WRITES - 1));
    threads.emplace_back([this, t] {
      for (int w = 0; w < WRITES; ++w) {
        board_->set_text("thread " + std::to_string(t) + " write " + std::to_string(w));
      }
    });
  }
  for (auto& th : threads) th.join();
  // The write that finished last was the last one of its thread.
  EXPECT_EQ(last_texts.count(pasted()), 1u);
}

TEST(X11ClipboardServer, LosingTheServerMakesWritesFailAndClosingStillWorks) {
  std::string error;
  // This test uses its own server, so killing it leaves the suite's shared server alone.
  auto server = cliptest::Xvfb::start(error);
  if (!server) {
    FW_SKIP_OR_FAIL_IN_CI() << "Xvfb did not start: " << error;
  }
  cliptest::ScopedEnv display("DISPLAY", server->display());
  fw::clipboard::Handle board = fw::clipboard::open();
  ASSERT_TRUE(board);
  board->set_text("before");
  // Destroying the Xvfb object takes the server away while the clipboard still holds its
  // connection.
  server.reset();
  try {
    board->set_text("after");
    FAIL() << "no error";
  } catch (const fw::clipboard::Error& e) {
    EXPECT_EQ(e.kind(), fw::clipboard::Error::Kind::ConnectionLost);
    EXPECT_STREQ(e.what(), "The connection to the X server was lost.");
  }
  // Closing after the connection is lost must complete without an error escaping the test.
  board.reset();
}

}  // namespace
