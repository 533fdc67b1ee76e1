/*
 * Models a terminal screen for tests. feed takes the bytes a frame writer sends, applies printable
 * code points and the CSI commands for cursor position, column and full-screen erase to a grid of
 * cells, and keeps any incomplete escape or UTF-8 sequence in pending_ for the next call. Each
 * cell holds a whole grapheme cluster as text: a code point that utf8proc says does not start a
 * new cluster is added to the cell left of the cursor, and a wide character marks its right
 * neighbour covered. lines() returns each row with covered cells skipped.
 */
#include "clustering_terminal.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

namespace test_support {

namespace {

// The code points of a UTF-8 text (the model is fed only valid text).
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    utf8proc_int32_t c = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &c);
    // On invalid bytes, returns the code points decoded so far.
    if (n <= 0) return out;
    out.push_back(static_cast<char32_t>(c));
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// Whether `c` continues the cluster that the text `cell` holds.
bool continues(std::string_view cell, char32_t c) {
  // Replays the break state through the cell's earlier code points, so rules that depend on a
  // sequence still apply. For example, a cell holding "e" followed by U+0301 gives no break, so
  // the function returns true.
  const std::vector<char32_t> cps = code_points(cell);
  if (cps.empty()) return false;
  utf8proc_int32_t state = 0;
  for (std::size_t i = 1; i < cps.size(); ++i)
    utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(cps[i - 1]),
                                     static_cast<utf8proc_int32_t>(cps[i]), &state);
  return !utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(cps.back()),
                                           static_cast<utf8proc_int32_t>(c), &state);
}

void append_utf8(std::string& out, char32_t c) {
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

}  // namespace

ClusteringTerminal::ClusteringTerminal(std::uint16_t width, std::uint16_t height)
    : width_(width), height_(height), cells_(std::size_t(width) * height) {}

void ClusteringTerminal::feed(std::string_view bytes) {
  pending_.append(bytes);
  const std::string_view s = pending_;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0x1b) {
      // A lone ESC at the end of the buffer waits for more bytes.
      if (i + 1 >= s.size()) break;
      if (s[i + 1] != '[') {  // a two-byte escape: nothing the frame writer sends
        i += 2;
        continue;
      }
      std::size_t end = i + 2;
      while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7e)) ++end;
      if (end >= s.size()) break;
      csi(s.substr(i + 2, end - i - 2), s[end]);
      i = end + 1;
    } else if (b < 0x20 || b == 0x7f) {
      // Only backspace moves the cursor here; every other control byte, including CR and LF, is
      // ignored, so only CSI commands place the cursor.
      if (b == '\b' && x_ > 0) --x_;
      ++i;
    } else {
      utf8proc_int32_t c = 0;
      const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                      static_cast<utf8proc_ssize_t>(s.size() - i), &c);
      // A sequence cut off at the end of the buffer is kept for the next feed; other invalid bytes
      // are skipped one at a time.
      if (n == UTF8PROC_ERROR_INVALIDUTF8 && s.size() - i < 4) break;  // the rest comes later
      if (n <= 0) {
        ++i;
        continue;
      }
      print(static_cast<char32_t>(c));
      i += static_cast<std::size_t>(n);
    }
  }
  // Consumed bytes are dropped; whatever is left stays in pending_.
  pending_.erase(0, i);
}

void ClusteringTerminal::blank(std::uint16_t x, std::uint16_t y) {
  Cell& c = at(x, y);
  // Half of a wide character gone: the other half goes too.
  if (c.covered && x > 0) at(x - 1, y) = Cell{};
  if (!c.covered && x + 1 < width_ && at(x + 1, y).covered) at(x + 1, y) = Cell{};
  c = Cell{};
}

void ClusteringTerminal::print(char32_t c) {
  // With the cursor below the last row, nothing is printed.
  if (y_ >= height_) return;
  // The cell left of the cursor, or the wide character whose right half that is.
  std::uint16_t left = x_;
  if (left > 0) {
    --left;
    // If left is the covered half of a wide character, step to its left half, which holds the
    // text. Example: a wide character at x 3 to 4 with the cursor at 5 gives left 4, which is
    // covered, so left becomes 3.
    if (at(left, y_).covered && left > 0) --left;
  }
  if (x_ > 0 && continues(at(left, y_).text, c)) {
    append_utf8(at(left, y_).text, c);
    return;
  }
  const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
  // Zero-width code points that do not continue a cluster, and characters that would cross the
  // right edge, are dropped. There is no wrapping, and the cursor does not move.
  if (w <= 0 || x_ + w > width_) return;
  blank(x_, y_);
  if (w == 2) blank(static_cast<std::uint16_t>(x_ + 1), y_);
  at(x_, y_).text.clear();
  append_utf8(at(x_, y_).text, c);
  if (w == 2) at(static_cast<std::uint16_t>(x_ + 1), y_).covered = true;
  x_ = static_cast<std::uint16_t>(x_ + w);
}

void ClusteringTerminal::csi(std::string_view params, char final) {
  std::vector<int> n;
  if (!params.empty() && params[0] == '?') return;  // private modes: the cursor's looks
  std::size_t start = 0;
  // Using <= parses the part after the last ';' too, and an empty part becomes 0; for example "5;"
  // gives {5, 0} and "" gives {0}.
  while (start <= params.size()) {
    const std::size_t semi = std::min(params.find(';', start), params.size());
    n.push_back(std::atoi(std::string(params.substr(start, semi - start)).c_str()));
    start = semi + 1;
  }
  // Missing or zero arguments count as 1, so a bare "H" moves the cursor to x 0, y 0.
  auto arg = [&](std::size_t i) { return i < n.size() && n[i] > 0 ? n[i] : 1; };
  switch (final) {
    case 'H':  // CUP
      y_ = static_cast<std::uint16_t>(std::min(arg(0), int(height_)) - 1);
      // Clamped to the screen and then made 0-based: "40;200H" on a screen 100 wide and 30 high
      // puts the cursor at y 29, x 99.
      x_ = static_cast<std::uint16_t>(std::min(arg(1), int(width_)) - 1);
      break;
    case 'G':  // CHA
      x_ = static_cast<std::uint16_t>(std::min(arg(0), int(width_)) - 1);
      break;
    case 'J':  // ED: only the whole screen is erased by the frame writer
      if (!n.empty() && n[0] == 2) std::fill(cells_.begin(), cells_.end(), Cell{});
      break;
    default: break;
  }
}

std::vector<std::string> ClusteringTerminal::lines() const {
  std::vector<std::string> out;
  for (std::uint16_t y = 0; y < height_; ++y) {
    std::string line;
    for (std::uint16_t x = 0; x < width_; ++x) {
      const Cell& c = cells_[std::size_t(y) * width_ + x];
      // Covered cells add nothing, since their text is in the left half.
      if (!c.covered) line += c.text;
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace test_support
