#include "platform/widgets/unicode.hpp"

#include <utf8proc.h>

#include <cstring>

#include "platform/utf8/utf8.hpp"

namespace fw::widgets {

namespace {

using utf8::OnTerminal;

struct Char {
  char32_t c;
  std::size_t end;
  OnTerminal use;
  int width;
};

Char read_char(std::string_view s, std::size_t pos) {
  const std::size_t pos_before = pos;
  Char ch;
  ch.c = next_code_point(s, pos);
  ch.end = pos;
  // A bad byte reads as U+FFFD: it is replaced, never written as it is.
  const bool bad_byte = ch.c == utf8::REPLACEMENT_CHARACTER && ch.end - pos_before == 1;
  const utf8::TerminalChar t = utf8::terminal_char(ch.c);
  ch.use = bad_byte ? OnTerminal::replaced : t.use;
  ch.width = t.width;
  return ch;
}

// A character that joins the one before it without a joiner.
bool extends(const Char& ch) {
  return ch.use == OnTerminal::dropped || (ch.use == OnTerminal::shown && ch.width == 0);
}

// A character that a joiner before it joins: tmux joins any but ASCII.
bool joinable(const Char& ch) { return ch.use == OnTerminal::shown && ch.c >= 0x80; }

// The position after the joiners starting at `pos` and the character after them, when
// that character is one they join; else `pos` itself.
std::size_t joined_end(std::string_view s, std::size_t pos) {
  std::size_t p = pos;
  while (p < s.size()) {
    const Char ch = read_char(s, p);
    if (ch.c == utf8::ZERO_WIDTH_JOINER) {
      p = ch.end;
      continue;
    }
    if (p == pos || !joinable(ch)) return pos;
    return ch.end;
  }
  return pos;
}

}  // namespace

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto c0 = static_cast<unsigned char>(s[pos]);
  if (c0 < 0x80) {  // ASCII fast path: most text on screen
    ++pos;
    return c0;
  }
  const utf8::Char c = utf8::decode_replacing(s, pos);
  pos += c.size;
  return c.code_point;
}

Grapheme next_grapheme(std::string_view s, std::size_t pos) {
  Grapheme g{pos, pos, 0};
  const auto c0 = static_cast<unsigned char>(s[pos]);
  // ASCII followed by ASCII: one cell of one byte, the common case.
  if (c0 >= 0x20 && c0 < 0x7F &&
      (pos + 1 == s.size() || static_cast<unsigned char>(s[pos + 1]) < 0x80)) {
    return Grapheme{pos, pos + 1, 1};
  }
  const Char base = read_char(s, pos);
  g.end = base.end;
  // A zero-width or dropped character with nothing to join: nothing shows.
  if (base.width == 0) return g;
  g.width = base.width;
  while (g.end < s.size()) {
    const Char ch = read_char(s, g.end);
    if (ch.c == utf8::ZERO_WIDTH_JOINER) {
      const std::size_t e = joined_end(s, g.end);
      if (e == g.end) {
        // Joins nothing: the joiners are left out, and end this grapheme.
        std::size_t p = g.end;
        while (p < s.size()) {
          const Char j = read_char(s, p);
          if (j.c != utf8::ZERO_WIDTH_JOINER) break;
          p = j.end;
        }
        g.end = p;
        return g;
      }
      g.end = e;
    } else if (extends(ch)) {
      g.end = ch.end;
    } else {
      break;
    }
  }
  return g;
}

std::size_t append_cell_text(std::string_view s, const Grapheme& g, std::size_t capacity,
                             char* out) {
  std::size_t n = 0;
  auto put = [&](std::string_view bytes) {
    if (n + bytes.size() > capacity) return false;
    std::memcpy(out + n, bytes.data(), bytes.size());
    n += bytes.size();
    return true;
  };
  for (std::size_t pos = g.begin; pos < g.end;) {
    const std::size_t start = pos;
    const Char ch = read_char(s, pos);
    pos = ch.end;
    bool ok = true;
    if (ch.c == utf8::ZERO_WIDTH_JOINER) {
      // Joiners go in only with the character they join, as one piece.
      const std::size_t e = joined_end(s, start);
      if (e == start || e > g.end) continue;
      ok = put(s.substr(start, e - start));
      pos = e;
    } else {
      switch (ch.use) {
        case OnTerminal::shown: ok = put(s.substr(start, ch.end - start)); break;
        case OnTerminal::blank: ok = put(" "); break;
        case OnTerminal::replaced: ok = put(utf8::REPLACEMENT_TEXT); break;
        case OnTerminal::dropped: break;
      }
    }
    if (!ok) break;  // what follows a piece that does not fit is left out too
  }
  return n;
}

bool ClusterBreaks::starts_cluster_slow(std::string_view cell) {
  if (cell.empty()) return false;
  std::size_t pos = 0;
  char32_t c = next_code_point(cell, pos);
  const bool starts =
      !any_ || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(last_),
                                                static_cast<utf8proc_int32_t>(c), &state_);
  // The rest of the cell is one piece already; its code points only carry the state on.
  while (pos < cell.size()) {
    const char32_t n = next_code_point(cell, pos);
    utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(c),
                                     static_cast<utf8proc_int32_t>(n), &state_);
    c = n;
  }
  last_ = c;
  any_ = true;
  ascii_before_ = cell.size() == 1 && is_printable_ascii(cell[0]);
  if (ascii_before_) state_ = 0;
  return starts;
}

std::size_t display_width(std::string_view s) {
  std::size_t w = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const Grapheme g = next_grapheme(s, pos);
    w += static_cast<std::size_t>(g.width);
    pos = g.end;
  }
  return w;
}

std::string_view prefix_within(std::string_view s, std::size_t max_width) {
  std::size_t w = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const Grapheme g = next_grapheme(s, pos);
    w += static_cast<std::size_t>(g.width);
    if (w > max_width) break;
    pos = g.end;
  }
  return s.substr(0, pos);
}

}  // namespace fw::widgets
