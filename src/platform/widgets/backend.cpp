#include "platform/widgets/backend.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "platform/widgets/unicode.hpp"

namespace fw::widgets {

namespace {

void append_num(std::string& out, unsigned v) {
  char tmp[8];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
  out.append(tmp, r.ptr);
}

// base 38 (foreground), 48 (background) or 58 (underline colour); default is base + 1.
void append_color(std::string& out, unsigned base, const Color& c) {
  switch (c.kind) {
    case Color::Kind::Reset: append_num(out, base + 1); break;
    case Color::Kind::Indexed:
      append_num(out, base);
      out += ";5;";
      append_num(out, c.index);
      break;
    case Color::Kind::Rgb:
      append_num(out, base);
      out += ";2;";
      append_num(out, c.r);
      out += ';';
      append_num(out, c.g);
      out += ';';
      append_num(out, c.b);
      break;
  }
}

int cell_width(std::string_view s) {
  if (s.size() <= 1) return 1;
  std::size_t pos = 0;
  const int w = char_width(next_code_point(s, pos));
  return w == 0 ? 1 : w;
}

}  // namespace

AnsiBackend::AnsiBackend(int fd, std::optional<Rect> fixed_size)
    : fd_(fd), fixed_size_(fixed_size) {
  out_.reserve(1 << 16);
}

AnsiBackend::AnsiBackend(std::FILE* stream, std::optional<Rect> fixed_size)
    : AnsiBackend(fileno(stream), fixed_size) {
  stream_ = stream;
}

void AnsiBackend::move_to(std::uint16_t x, std::uint16_t y) {
  if (position_known_ && cx_ == x && cy_ == y) return;
  if (row_known_ && cy_ == y) {
    out_ += "\x1b[";  // CHA: cursor to column, 1-based
    append_num(out_, x + 1u);
    out_ += 'G';
    cx_ = x;
    position_known_ = true;
    row_known_ = false;
    return;
  }
  row_known_ = false;
  out_ += "\x1b[";  // CUP: cursor to row;column, 1-based
  append_num(out_, y + 1u);
  out_ += ';';
  append_num(out_, x + 1u);
  out_ += 'H';
  cx_ = x;
  cy_ = y;
  position_known_ = true;
}

void AnsiBackend::reset_style() {
  if (fg_ == Color{} && bg_ == Color{} && ul_ == Color{} && mod_.is_empty()) return;
  out_ += "\x1b[0m";  // SGR 0: all attributes and colours back to the terminal's defaults
  fg_ = bg_ = ul_ = Color{};
  mod_ = Modifier{};
}

void AnsiBackend::apply_style(const Cell& cell) {
  // Runs of cells share a style: nothing to send for most of them.
  if (cell.modifier == mod_ && cell.fg == fg_ && cell.bg == bg_ && cell.underline_color == ul_)
    return;
  // Parameters go straight into the output; the introducer is taken back if none follow.
  const std::size_t mark = out_.size();
  out_ += "\x1b[";  // SGR: set the attributes below
  bool any = false;
  auto add = [&](unsigned code) {
    if (any) out_ += ';';
    append_num(out_, code);
    any = true;
  };
  // Modifiers first: 22 turns off both bold and dim, so re-add the one that stays.
  const Modifier removed = mod_ - cell.modifier;
  Modifier added = cell.modifier - mod_;
  if (removed.intersects(Modifier::BOLD | Modifier::DIM)) {
    add(22);  // normal intensity (bold and dim off)
    added |= cell.modifier & (Modifier::BOLD | Modifier::DIM);
  }
  if (removed.contains(Modifier::ITALIC)) add(23);      // italic off
  if (removed.contains(Modifier::UNDERLINED)) add(24);  // underline off
  if (removed.intersects(Modifier::SLOW_BLINK | Modifier::RAPID_BLINK)) {
    add(25);  // blink off
    added |= cell.modifier & (Modifier::SLOW_BLINK | Modifier::RAPID_BLINK);
  }
  if (removed.contains(Modifier::REVERSED)) add(27);     // reverse video off
  if (removed.contains(Modifier::HIDDEN)) add(28);       // concealed off
  if (removed.contains(Modifier::CROSSED_OUT)) add(29);  // strike-through off
  if (added.contains(Modifier::BOLD)) add(1);
  if (added.contains(Modifier::DIM)) add(2);
  if (added.contains(Modifier::ITALIC)) add(3);
  if (added.contains(Modifier::UNDERLINED)) add(4);
  if (added.contains(Modifier::SLOW_BLINK)) add(5);
  if (added.contains(Modifier::RAPID_BLINK)) add(6);
  if (added.contains(Modifier::REVERSED)) add(7);
  if (added.contains(Modifier::HIDDEN)) add(8);
  if (added.contains(Modifier::CROSSED_OUT)) add(9);
  mod_ = cell.modifier;

  auto color = [&](unsigned base, Color& current, const Color& want) {
    if (current == want) return;
    if (any) out_ += ';';
    append_color(out_, base, want);
    any = true;
    current = want;
  };
  color(38, fg_, cell.fg);               // foreground
  color(48, bg_, cell.bg);               // background
  color(58, ul_, cell.underline_color);  // underline colour

  if (any)
    out_ += 'm';
  else
    out_.resize(mark);
}

void AnsiBackend::draw(const std::vector<CellUpdate>& updates) {
  for (std::size_t i = 0; i < updates.size();) {
    // A grapheme cluster spread over several cells goes out in one piece.
    std::size_t end = i + 1;
    while (end < updates.size() && updates[end].continues_cluster) ++end;
    const CellUpdate& first = updates[i];
    const CellUpdate& last = updates[end - 1];
    move_to(first.x, first.y);
    apply_style(*first.cell);
    const bool plain = end == i + 1 && first.cell->symbol.is_printable_ascii();
    if (end > i + 1) {
      // A terminal that joins the cluster draws it in fewer cells than it spans here:
      // blank them all first, so none keeps what an earlier frame had there. Spaces, as
      // tmux loses a character written over cells that ECH erased.
      const unsigned span = last.x + cell_width(last.cell->symbol) - first.x;
      out_.append(span, ' ');
      if (span <= 4 && first.x + span < width_) {
        out_.append(span, '\b');  // back over the spaces; never from the row's last cell
      } else {
        out_ += "\x1b[";  // CHA: back to the cluster's first cell
        append_num(out_, first.x + 1u);
        out_ += 'G';
      }
    }
    std::size_t code_points = 0;
    for (std::size_t k = i; k < end; ++k) {
      if (k > i) apply_style(*updates[k].cell);
      const std::string_view text = updates[k].cell->symbol.view();
      out_ += text;
      if (plain) continue;
      for (std::size_t pos = 0; pos < text.size(); ++code_points) next_code_point(text, pos);
    }
    cx_ = static_cast<std::uint16_t>(last.x + cell_width(last.cell->symbol));
    if (!plain && !trusting_widths_) {
      position_known_ = false;
      // No code point takes more than 2 cells: while that much room is left, the row
      // stays the same, and so does the row (but not the column) after one code point.
      row_known_ = code_points == 1 || first.x + 2 * code_points <= width_;
    }
    i = end;
  }
  // Leave the terminal in its default colours between frames.
  reset_style();
}

void AnsiBackend::hide_cursor() { out_ += "\x1b[?25l"; }  // DECTCEM off: cursor invisible

void AnsiBackend::show_cursor() { out_ += "\x1b[?25h"; }  // DECTCEM on: cursor visible

void AnsiBackend::set_cursor(std::uint16_t x, std::uint16_t y) {
  position_known_ = false;
  row_known_ = false;
  move_to(x, y);
}

void AnsiBackend::clear() {
  reset_style();
  out_ += "\x1b[2J";  // ED 2: erase the whole screen
  position_known_ = false;
  row_known_ = false;
}

Rect AnsiBackend::size() {
  if (fixed_size_) {
    width_ = fixed_size_->width;
    return *fixed_size_;
  }
  // Our descriptor first; when it is not a terminal, the standard ones may be.
  winsize ws{};
  for (const int fd : {fd_, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0) {
      width_ = ws.ws_col;
      return Rect{0, 0, ws.ws_col, ws.ws_row};
    }
  }
  throw std::system_error(errno, std::generic_category(), "terminal size");
}

void AnsiBackend::flush() {
  if (stream_ != nullptr) std::fflush(stream_);
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      out_.clear();
      position_known_ = false;
      row_known_ = false;
      throw std::system_error(err, std::generic_category(), "write to terminal");
    }
    done += static_cast<std::size_t>(n);
  }
  bytes_written_ += done;
  out_.clear();
}

TestBackend::TestBackend(std::uint16_t width, std::uint16_t height)
    : buffer_(Rect{0, 0, width, height}) {}

void TestBackend::resize(std::uint16_t width, std::uint16_t height) {
  buffer_.resize(Rect{0, 0, width, height});
}

void TestBackend::draw(const std::vector<CellUpdate>& updates) {
  ++frames_;
  for (const auto& u : updates) {
    Cell* c = buffer_.cell(u.x, u.y);
    if (c == nullptr) continue;
    *c = *u.cell;
    if (cell_width(u.cell->symbol) == 2) {
      if (Cell* next = buffer_.cell(static_cast<std::uint16_t>(u.x + 1), u.y)) {
        *next = *u.cell;
        next->symbol.clear();
      }
    }
  }
  last_updates_ = updates.size();
}

}  // namespace fw::widgets
