#pragma once
// Where finished frames go: the terminal (AnsiBackend) or a buffer for tests
// (TestBackend). A backend receives only the cells that changed.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/buffer.hpp"

namespace fw::widgets {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void draw(const std::vector<CellUpdate>& updates) = 0;
  virtual void hide_cursor() = 0;
  virtual void show_cursor() = 0;
  virtual void set_cursor(std::uint16_t x, std::uint16_t y) = 0;
  // Blanks the whole screen (default colours).
  virtual void clear() = 0;
  // The screen's rectangle at (0, 0).
  virtual Rect size() = 0;
  virtual void flush() = 0;
  // See AnsiBackend::set_trusting_widths; backends that write no bytes ignore it.
  virtual void set_trusting_widths(bool) {}
};

// Writes escape sequences to a file descriptor. Colours: named / indexed as
// 38;5;n, 48;5;n, 58;5;n, RGB as 38;2;r;g;b and the 48 / 58 forms. Only the
// SGR attributes that differ from the previous cell are sent, and the cursor
// is moved only when the next changed cell is not where it already stands.
// Where it stands is known only after printable ASCII: after any other cell the
// terminal may count the character's cells differently, so the next cell is written
// at an explicitly placed cursor, the column alone (CHA) after one code point, which
// no terminal counts wider than 2 or lets wrap to the next row early, or after several
// that leave the row room for 2 cells each, else row and column (CUP). The cells of a
// grapheme cluster (CellUpdate::continues_cluster) are written in one piece over
// cells blanked first (spaces), whatever a terminal then makes of the cluster.
// Failures to write throw std::system_error.
class AnsiBackend final : public Backend {
 public:
  // `fixed_size` replaces asking the terminal (benchmarks, tests on a file).
  explicit AnsiBackend(int fd, std::optional<Rect> fixed_size = std::nullopt);
  explicit AnsiBackend(std::FILE* stream, std::optional<Rect> fixed_size = std::nullopt);

  void draw(const std::vector<CellUpdate>& updates) override;
  void hide_cursor() override;
  void show_cursor() override;
  void set_cursor(std::uint16_t x, std::uint16_t y) override;
  void clear() override;
  Rect size() override;
  void flush() override;

  // Bytes handed to the descriptor so far.
  std::uint64_t bytes_written() const { return bytes_written_; }
  // Trusting the terminal to count every cell as this program does, as it was done
  // before: only for measuring what the explicit placement costs (bench/render).
  void set_trusting_widths(bool trust) override { trusting_widths_ = trust; }
  void set_fixed_size(std::optional<Rect> s) { fixed_size_ = s; }

 private:
  void move_to(std::uint16_t x, std::uint16_t y);
  void apply_style(const Cell& cell);
  void reset_style();

  int fd_;
  std::FILE* stream_ = nullptr;
  std::optional<Rect> fixed_size_;
  std::string out_;
  // What the terminal currently has; unknown position after anything but our own writes.
  bool position_known_ = false;
  bool row_known_ = false;  // the row is, though the column is not
  bool trusting_widths_ = false;
  std::uint16_t cx_ = 0, cy_ = 0;
  std::size_t width_ = 0;  // the screen's, as size() last found it; 0 while unknown
  Color fg_, bg_, ul_;
  Modifier mod_;
  std::uint64_t bytes_written_ = 0;
};

// Renders into a buffer, for tests: compare buffer() with the expected cells.
class TestBackend final : public Backend {
 public:
  TestBackend(std::uint16_t width, std::uint16_t height);

  void draw(const std::vector<CellUpdate>& updates) override;
  void hide_cursor() override { cursor_visible_ = false; }
  void show_cursor() override { cursor_visible_ = true; }
  void set_cursor(std::uint16_t x, std::uint16_t y) override { cursor_ = {x, y}; }
  void clear() override { buffer_.reset(); }
  Rect size() override { return buffer_.area(); }
  void flush() override {}

  void resize(std::uint16_t width, std::uint16_t height);
  const Buffer& buffer() const { return buffer_; }
  bool cursor_visible() const { return cursor_visible_; }
  std::pair<std::uint16_t, std::uint16_t> cursor() const { return cursor_; }
  // Cells received by the last draw().
  std::size_t last_update_count() const { return last_updates_; }
  // Frames received: every draw(), with changes or without.
  std::size_t frame_count() const { return frames_; }

 private:
  Buffer buffer_;
  std::size_t frames_ = 0;
  bool cursor_visible_ = true;
  std::pair<std::uint16_t, std::uint16_t> cursor_{0, 0};
  std::size_t last_updates_ = 0;
};

}  // namespace fw::widgets
