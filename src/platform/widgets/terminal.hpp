#pragma once
// The drawing surface: keeps the previous frame and sends only what changed.
//
//   widgets::Terminal terminal(std::make_unique<widgets::AnsiBackend>(stderr));
//   terminal.draw([&](widgets::Frame& f) { paragraph.render(f.area(), f.buffer()); });

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/widgets/backend.hpp"
#include "platform/widgets/buffer.hpp"

namespace fw::widgets {

// One frame being drawn: a blank buffer the size of the screen.
class Frame {
 public:
  Frame(Buffer& buffer, Rect area) : buffer_(buffer), area_(area) {}

  Rect area() const { return area_; }
  Buffer& buffer() { return buffer_; }

  template <class W>
  void render_widget(const W& widget, const Rect& area) {
    widget.render(area, buffer_);
  }
  template <class W, class S>
  void render_stateful_widget(const W& widget, const Rect& area, S& state) {
    widget.render(area, buffer_, state);
  }

  // Show the cursor at (x, y) after this frame; otherwise it is hidden.
  void set_cursor(std::uint16_t x, std::uint16_t y) { cursor_ = {x, y}; }
  const std::optional<std::pair<std::uint16_t, std::uint16_t>>& cursor() const { return cursor_; }

 private:
  Buffer& buffer_;
  Rect area_;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cursor_;
};

class Terminal {
 public:
  // Reads the screen's size from the backend (may throw).
  explicit Terminal(std::unique_ptr<Backend> backend);
  // Shows the cursor again if a draw hid it; a failure to do so is written
  // to standard error as "Failed to show the cursor: ..." (a destructor cannot throw).
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Draws one frame: adapts to the backend's current size (a new size clears
  // the screen and so redraws everything), lets `draw_fn` fill a blank
  // buffer, writes the changed cells, hides or places the cursor, flushes.
  template <class F>
  void draw(F&& draw_fn) {
    autoresize();
    Buffer& next = buffers_[1 - current_];
    next.reset();
    Frame frame(next, next.area());
    std::forward<F>(draw_fn)(frame);
    finish_frame(frame);
  }

  // Lets `draw_fn` fill a blank buffer at the screen's current size, and sends nothing:
  // for a frame nobody would see, whose drawing still keeps the caller's cursors in range
  // and in view as a drawn one would.
  template <class F>
  void draw_unseen(F&& draw_fn) {
    const Rect area = backend_->size();
    if (unseen_.area() != area) unseen_.resize(area);
    unseen_.reset();
    Frame frame(unseen_, area);
    std::forward<F>(draw_fn)(frame);
  }

  void hide_cursor();
  void show_cursor();
  // Blanks the screen and forgets the previous frame, so the next draw sends every cell.
  void clear();
  // As clear(), and the cursor's visibility is taken as unknown too: for a screen that
  // someone else has used meanwhile (the program was stopped and continued).
  void forget_screen();
  // Trusting the terminal to count every cell as this program does, as was done before
  // (AnsiBackend::set_trusting_widths): only for measuring what that saves.
  void set_trusting_widths(bool trust);
  // Re-reads the size; a change clears the screen.
  void autoresize();

  Rect size() const { return buffers_[current_].area(); }
  Backend& backend() { return *backend_; }
  // The last frame drawn.
  const Buffer& current_buffer() const { return buffers_[current_]; }

 private:
  void finish_frame(const Frame& frame);
  void resize(const Rect& area);

  std::unique_ptr<Backend> backend_;
  Buffer buffers_[2];
  Buffer unseen_;
  int current_ = 0;
  bool cursor_hidden_ = false;
  bool cursor_unknown_ = false;  // shown or hidden: the next frame says which
  bool trusting_widths_ = false;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> last_cursor_;
};

}  // namespace fw::widgets
