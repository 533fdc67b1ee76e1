// Choosing a backend from the environment, the wl-copy backend against a stand-in
// program, and the Latin-1 form of the STRING target.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/clipboard/clipboard.hpp"
#include "platform/clipboard/x11_clipboard.hpp"
#include "process.hpp"

namespace {

namespace fs = std::filesystem;
using cliptest::ScopedEnv;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder holding a stand-in wl-copy that records its arguments and standard input.
// FAKE_STATUS sets its exit status; FAKE_MODE=skip makes it exit without reading.
class FakeWlCopy {
 public:
  FakeWlCopy() {
    std::string tmpl = (fs::temp_directory_path() / "clip-test-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    fs::create_directory(bin());
    std::ofstream script(bin() / "wl-copy");
    script << "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > \"$FAKE_DIR/args\"\n"
              "if [ \"$FAKE_MODE\" = skip ]; then exit 0; fi\n"
              "/bin/cat > \"$FAKE_DIR/stdin\"\n"
              "exit \"${FAKE_STATUS:-0}\"\n";
    script.close();
    fs::permissions(bin() / "wl-copy", fs::perms::owner_all);
  }
  ~FakeWlCopy() { fs::remove_all(dir_); }
  fs::path dir() const { return dir_; }
  fs::path bin() const { return dir_ / "bin"; }

 private:
  fs::path dir_;
};

TEST(ClipboardOpen, ChoosesTheBackendFromTheEnvironment) {
  FakeWlCopy fake;
  const fs::path empty_bin = fake.dir() / "empty";
  fs::create_directory(empty_bin);
  struct Case {
    const char* name;
    std::optional<std::string> display, wayland;
    fs::path path;
    std::string expected;  // backend name, or "" for none
  };
  const std::vector<Case> cases{
      {"nothing set", std::nullopt, std::nullopt, empty_bin, ""},
      {"empty DISPLAY", "", std::nullopt, empty_bin, ""},
      {"DISPLAY without a server", ":59999", std::nullopt, empty_bin, ""},
      {"Wayland without wl-copy", std::nullopt, "wayland-test", empty_bin, ""},
      {"wl-copy but no Wayland", std::nullopt, std::nullopt, fake.bin(), ""},
      {"Wayland with wl-copy", std::nullopt, "wayland-test", fake.bin(), "wl-copy"},
      {"dead DISPLAY falls back to wl-copy", ":59999", "wayland-test", fake.bin(), "wl-copy"},
      {"relative PATH entry is not searched", std::nullopt, "wayland-test",
       fs::relative(fake.bin()), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland),
        path("PATH", c.path.string());
    fw::clipboard::Handle board = fw::clipboard::open();
    EXPECT_EQ(board ? std::string(board->backend_name()) : "", c.expected);
  }
}

class WlCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    board_ = fw::clipboard::open();
    ASSERT_TRUE(board_);
    ASSERT_EQ(board_->backend_name(), "wl-copy");
  }
  FakeWlCopy fake_;
  ScopedEnv display_{"DISPLAY", std::nullopt};
  ScopedEnv wayland_{"WAYLAND_DISPLAY", "wayland-test"};
  ScopedEnv path_{"PATH", fake_.bin().string()};
  ScopedEnv fake_dir_{"FAKE_DIR", fake_.dir().string()};
  fw::clipboard::Handle board_;
};

TEST_F(WlCopyTest, TextGoesOnStandardInputUntouched) {
  // Quotes, substitutions and separators mean nothing: no shell sees the text.
  const std::string text = "it's \"$(touch pwned)\"; `rm -rf x` | grüße\n\tend";
  board_->set_text(text);
  EXPECT_EQ(read_file(fake_.dir() / "stdin"), text);
  EXPECT_EQ(read_file(fake_.dir() / "args"), "--type\ntext/plain;charset=utf-8\n");
  EXPECT_FALSE(fs::exists("pwned"));

  board_->set_text("");
  EXPECT_EQ(read_file(fake_.dir() / "stdin"), "");
}

TEST_F(WlCopyTest, FailingWlCopyIsAnError) {
  ScopedEnv status("FAKE_STATUS", "4");
  try {
    board_->set_text("x");
    FAIL() << "no error";
  } catch (const fw::clipboard::Error& e) {
    EXPECT_EQ(e.kind(), fw::clipboard::Error::Kind::CommandFailed);
    EXPECT_STREQ(e.what(), "wl-copy failed with exit status 4");
  }
}

TEST_F(WlCopyTest, WlCopyLeavingBeforeReadingIsAnErrorNotASignal) {
  ScopedEnv mode("FAKE_MODE", "skip");
  // Larger than a pipe holds, so the write meets a closed pipe.
  const std::string big(4 << 20, 'x');
  EXPECT_THROW(board_->set_text(big), fw::clipboard::Error);
  // Still alive, and the next write works.
  ScopedEnv reads("FAKE_MODE", "read");
  board_->set_text("after");
  EXPECT_EQ(read_file(fake_.dir() / "stdin"), "after");
}

TEST(ClipboardError, UnknownFailuresNameTheirCause) {
  auto e = fw::clipboard::Error::unknown("socket closed");
  EXPECT_EQ(e.kind(), fw::clipboard::Error::Kind::Unknown);
  EXPECT_STREQ(e.what(), "Unknown error while interacting with the clipboard: socket closed");
}

TEST(Latin1, ConvertsWhatFitsAndMarksTheRest) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases{
      {"", ""},
      {"plain\tascii\n", "plain\tascii\n"},
      {"grüße",
       "gr\xFC\xDF"
       "e"},
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},  // U+00A0 and U+00FF, the edges of Latin-1
      {"\xC4\x80", "?"},                 // U+0100, just past it
      {"✓ 日本", "? ??"},
      {"\xF0\x9F\x90\x98!", "?!"},  // one character of four bytes
      {"a\xFF"
       "b",
       "a?b"},                  // not UTF-8 at all
      {"a\xC3", "a?"},          // cut short
      {"\xC0\xAF", "??"},       // overlong "/"
      {"\xED\xA0\x80", "???"},  // a surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::clipboard::detail::utf8_to_latin1(c.in), c.out)
        << "input " << testing::PrintToString(c.in);
  }
}

}  // namespace
