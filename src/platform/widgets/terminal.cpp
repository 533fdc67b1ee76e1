/*
 * Keeps two buffers, the last frame sent and the one being drawn. finish_frame diffs them, sends
 * the changed cells through the backend, places or hides the cursor, flushes, and swaps which
 * buffer counts as current. Two flags track cursor visibility, so show and hide commands are
 * skipped when the state is already known to match.
 */
#include "platform/widgets/terminal.hpp"

#include <cstdio>
#include <exception>

namespace fw::widgets {

Terminal::Terminal(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {
  const Rect area = backend_->size();
  buffers_[0].resize(area);
  buffers_[1].resize(area);
}

Terminal::~Terminal() {
  // Nothing to undo when the cursor is known to be shown.
  if (!cursor_hidden_ && !cursor_unknown_) return;
  try {
    show_cursor();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Failed to show the cursor: %s\n", e.what());
  }
}

void Terminal::hide_cursor() {
  backend_->hide_cursor();
  backend_->flush();
  cursor_hidden_ = true;
  cursor_unknown_ = false;
}

void Terminal::show_cursor() {
  backend_->show_cursor();
  backend_->flush();
  cursor_hidden_ = false;
  cursor_unknown_ = false;
}

void Terminal::resize(const Rect& area) {
  buffers_[0].resize(area);
  buffers_[1].resize(area);
  backend_->clear();
  last_cursor_.reset();
}

void Terminal::clear() {
  last_cursor_.reset();
  backend_->clear();
  // A blank current buffer makes the next diff send every drawn cell against the blanked screen.
  buffers_[current_].reset();
  backend_->flush();
}

void Terminal::forget_screen() {
  clear();
  cursor_unknown_ = true;
}

void Terminal::set_trusting_widths(bool trust) {
  trusting_widths_ = trust;
  backend_->set_trusting_widths(trust);
}

void Terminal::autoresize() {
  const Rect area = backend_->size();
  if (area != buffers_[current_].area()) resize(area);
}

void Terminal::finish_frame(const Frame& frame) {
  Buffer& prev = buffers_[current_];
  Buffer& next = buffers_[1 - current_];
  const auto updates = prev.diff(next, !trusting_widths_);
  backend_->draw(updates);
  if (frame.cursor()) {
    // Drawing moved the terminal's cursor; otherwise it still stands where it was put.
    if (!updates.empty() || last_cursor_ != frame.cursor())
      backend_->set_cursor(frame.cursor()->first, frame.cursor()->second);
    if (cursor_hidden_ || cursor_unknown_) {
      backend_->show_cursor();
      cursor_hidden_ = false;
    }
  } else if (!cursor_hidden_ || cursor_unknown_) {
    backend_->hide_cursor();
    cursor_hidden_ = true;
  }
  // After any frame the cursor's visibility is known again.
  cursor_unknown_ = false;
  last_cursor_ = frame.cursor();
  backend_->flush();
  // The buffer just drawn becomes the previous frame for the next diff.
  current_ = 1 - current_;
}

}  // namespace fw::widgets
