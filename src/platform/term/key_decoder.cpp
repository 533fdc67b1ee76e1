#include "platform/term/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/utf8/utf8.hpp"

namespace fw::term {

namespace {

constexpr std::size_t MAX_SEQUENCE = 64;  // longer "sequences" are garbage
constexpr std::string_view PASTE_END = "\x1b[201~";

Decoded event(std::size_t n, Event e) { return Decoded{DecodeStatus::Event, n, std::move(e)}; }
Decoded skip(std::size_t n) { return Decoded{DecodeStatus::Skip, n, std::nullopt}; }
Decoded incomplete() { return Decoded{DecodeStatus::Incomplete, 0, std::nullopt}; }

KeyEvent key(KeyCode code, KeyModifiers mods = KeyModifiers::NONE,
             KeyEventKind kind = KeyEventKind::Press) {
  KeyEvent k;
  k.code = code;
  k.modifiers = mods;
  k.kind = kind;
  return k;
}

// xterm modifier parameter: 1 + (shift 1 | alt 2 | ctrl 4 | meta 8 | ...).
KeyModifiers xterm_modifiers(unsigned p) {
  if (p < 1) return KeyModifiers::NONE;
  const unsigned m = p - 1;
  KeyModifiers out;
  if (m & 1) out |= KeyModifiers::SHIFT;
  if (m & 2) out |= KeyModifiers::ALT;
  if (m & 4) out |= KeyModifiers::CONTROL;
  if (m & 8) out |= KeyModifiers::SUPER;
  if (m & 16) out |= KeyModifiers::HYPER;
  if (m & 32) out |= KeyModifiers::META;
  return out;
}

KeyEventKind event_kind(unsigned k) {
  switch (k) {
    case 2: return KeyEventKind::Repeat;
    case 3: return KeyEventKind::Release;
    default: return KeyEventKind::Press;
  }
}

// Control bytes and DEL as keys.
KeyEvent control_key(unsigned char b) {
  switch (b) {
    case 0x0D:
    case 0x0A: return key(Key::Enter);
    case 0x09: return key(Key::Tab);
    case 0x7F:
    case 0x08: return key(Key::Backspace);
    case 0x1B: return key(Key::Esc);
    case 0x00: return key(KeyCode::character(U' '), KeyModifiers::CONTROL);
    case 0x1C: return key(KeyCode::character(U'\\'), KeyModifiers::CONTROL);
    case 0x1D: return key(KeyCode::character(U']'), KeyModifiers::CONTROL);
    case 0x1E: return key(KeyCode::character(U'^'), KeyModifiers::CONTROL);
    case 0x1F: return key(KeyCode::character(U'_'), KeyModifiers::CONTROL);
    default:
      return key(KeyCode::character(U'a' + (b - 1)), KeyModifiers::CONTROL);  // Ctrl+A..Ctrl+Z
  }
}

// One UTF-8 character (or control byte) at the start of `in`.
Decoded decode_char(std::string_view in, bool more) {
  const auto b0 = static_cast<unsigned char>(in[0]);
  if (b0 < 0x20 || b0 == 0x7F) return event(1, control_key(b0));
  if (b0 < 0x80) {
    const KeyModifiers mods = (b0 >= 'A' && b0 <= 'Z') ? KeyModifiers::SHIFT : KeyModifiers::NONE;
    return event(1, key(KeyCode::character(b0), mods));
  }
  const utf8::Sequence s = utf8::read(in, 0);
  switch (s.form) {
    case utf8::Form::whole: return event(s.size, key(KeyCode::character(s.code_point)));
    case utf8::Form::cut_off: return more ? incomplete() : skip(s.size);
    case utf8::Form::bad: break;
  }
  return skip(1);  // a stray continuation byte, an invalid lead or a malformed sequence
}

struct Params {
  // Each parameter with its ':' sub-parameters; missing numbers are 0.
  std::vector<std::vector<unsigned>> values;
  unsigned get(std::size_t i, unsigned fallback = 0) const {
    return i < values.size() && !values[i].empty() ? values[i][0] : fallback;
  }
  unsigned sub(std::size_t i, std::size_t j, unsigned fallback = 0) const {
    return i < values.size() && j < values[i].size() ? values[i][j] : fallback;
  }
};

Params parse_params(std::string_view p) {
  Params out;
  out.values.emplace_back();
  out.values.back().push_back(0);
  bool any = false;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      unsigned& v = out.values.back().back();
      if (v < 100000) v = v * 10 + unsigned(c - '0');
      any = true;
    } else if (c == ';') {
      out.values.emplace_back();
      out.values.back().push_back(0);
    } else if (c == ':') {
      out.values.back().push_back(0);
    }
  }
  if (!any && out.values.size() == 1) out.values.clear();
  return out;
}

MouseEvent mouse_from_code(unsigned cb, unsigned col, unsigned row, bool release) {
  MouseEvent m;
  if (cb & 4) m.modifiers |= KeyModifiers::SHIFT;
  if (cb & 8) m.modifiers |= KeyModifiers::ALT;
  if (cb & 16) m.modifiers |= KeyModifiers::CONTROL;
  const unsigned button = cb & 3;
  static constexpr MouseButton BUTTONS[] = {MouseButton::Left, MouseButton::Middle,
                                            MouseButton::Right, MouseButton::None};
  if (cb & 64) {
    static constexpr MouseEventKind WHEEL[] = {MouseEventKind::ScrollUp, MouseEventKind::ScrollDown,
                                               MouseEventKind::ScrollLeft,
                                               MouseEventKind::ScrollRight};
    m.kind = WHEEL[button];
  } else if (cb & 32) {
    m.kind = button == 3 ? MouseEventKind::Moved : MouseEventKind::Drag;
    m.button = BUTTONS[button];
  } else if (release || button == 3) {
    m.kind = MouseEventKind::Up;
    m.button = release ? BUTTONS[button] : MouseButton::None;
  } else {
    m.kind = MouseEventKind::Down;
    m.button = BUTTONS[button];
  }
  auto coord = [](unsigned v) {
    return static_cast<std::uint16_t>(v == 0 ? 0 : (v - 1 > 0xFFFF ? 0xFFFF : v - 1));
  };
  m.column = coord(col);
  m.row = coord(row);
  return m;
}

std::optional<KeyCode> tilde_key(unsigned n) {
  switch (n) {
    case 1:
    case 7: return Key::Home;
    case 2: return Key::Insert;
    case 3: return Key::Delete;
    case 4:
    case 8: return Key::End;
    case 5: return Key::PageUp;
    case 6: return Key::PageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return KeyCode::function(static_cast<std::uint8_t>(n - 10));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return KeyCode::function(static_cast<std::uint8_t>(n - 11));
    case 23:
    case 24:
    case 25:
    case 26: return KeyCode::function(static_cast<std::uint8_t>(n - 12));
    case 28:
    case 29: return KeyCode::function(static_cast<std::uint8_t>(n - 13));
    case 31:
    case 32:
    case 33:
    case 34: return KeyCode::function(static_cast<std::uint8_t>(n - 14));
    default: return std::nullopt;
  }
}

std::optional<KeyCode> letter_key(char final) {
  switch (final) {
    case 'A': return Key::Up;
    case 'B': return Key::Down;
    case 'C': return Key::Right;
    case 'D': return Key::Left;
    case 'H': return Key::Home;
    case 'F': return Key::End;
    case 'E': return Key::KeypadBegin;
    case 'P': return KeyCode::function(1);
    case 'Q': return KeyCode::function(2);
    case 'R': return KeyCode::function(3);
    case 'S': return KeyCode::function(4);
    default: return std::nullopt;
  }
}

// Key numbers of the "CSI code ; mods u" keyboard protocol.
KeyCode u_key(unsigned code) {
  switch (code) {
    case 13: return Key::Enter;
    case 9: return Key::Tab;
    case 27: return Key::Esc;
    case 127:
    case 8: return Key::Backspace;
    default: return KeyCode::character(static_cast<char32_t>(code));
  }
}

// A key given by its character number, as the "CSI code ; mods u" protocol and xterm's
// modifyOtherKeys send it; a number that is no Unicode scalar value is dropped.
Decoded numbered_key(std::size_t n, unsigned code, KeyModifiers mods, KeyEventKind kind) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return skip(n);
  return event(n, key(u_key(code), mods, kind));
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// urxvt ends a numbered key with '$' for Shift, '^' for Ctrl and '@' for Ctrl+Shift
// where other terminals write '~'.
std::optional<KeyModifiers> urxvt_modifiers(char final) {
  switch (final) {
    case '$': return KeyModifiers::SHIFT;
    case '^': return KeyModifiers::CONTROL;
    case '@': return KeyModifiers::CONTROL | KeyModifiers::SHIFT;
    default: return std::nullopt;
  }
}

Decoded decode_csi(std::string_view in, bool more) {
  // in starts with ESC '['
  if (in.size() < 3)
    return more ? incomplete() : event(2, key(KeyCode::character(U'['), KeyModifiers::ALT));

  if (in[2] == 'M') {  // X10 mouse: ESC [ M Cb Cx Cy, each byte offset by 32
    if (in.size() < 6) return more ? incomplete() : skip(in.size());
    const unsigned cb = static_cast<unsigned char>(in[3]) - 32u;
    const unsigned cx = static_cast<unsigned char>(in[4]) - 32u;
    const unsigned cy = static_cast<unsigned char>(in[5]) - 32u;
    return event(6, mouse_from_code(cb, cx, cy, false));
  }

  std::size_t i = 2;
  while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x20 &&
         static_cast<unsigned char>(in[i]) <= 0x3F) {
    // '$' is an intermediate byte elsewhere ("CSI 4 ; 2 $ y"); after a lone number it is
    // urxvt's Shift ending, and reading on would take the next key's byte as the final.
    if (in[i] == '$' && all_digits(in.substr(2, i - 2))) break;
    ++i;
  }
  if (i >= in.size()) {
    if (i >= MAX_SEQUENCE) return skip(i);
    return more ? incomplete() : skip(in.size());
  }
  const auto final = static_cast<unsigned char>(in[i]);
  const std::size_t n = i + 1;
  std::string_view body = in.substr(2, i - 2);
  if (const auto urxvt = urxvt_modifiers(static_cast<char>(final)); urxvt && all_digits(body)) {
    const Params p = parse_params(body);
    if (auto code = tilde_key(p.get(0))) return event(n, key(*code, *urxvt));
    return skip(n);
  }
  if (final < 0x40 || final > 0x7E) return skip(i);  // broken sequence: drop what we have

  if (!body.empty() && body[0] == '<') {  // SGR mouse: ESC [ < b ; x ; y M|m
    if (final != 'M' && final != 'm') return skip(n);
    const Params p = parse_params(body.substr(1));
    return event(n, mouse_from_code(p.get(0), p.get(1), p.get(2), final == 'm'));
  }
  if (!body.empty() && (body[0] == '?' || body[0] == '>' || body[0] == '='))
    return skip(n);  // replies, not keys

  const Params p = parse_params(body);
  const KeyModifiers mods = xterm_modifiers(p.sub(1, 0, 1));
  const KeyEventKind kind = event_kind(p.sub(1, 1, 1));

  if (final == 'M' && p.values.size() >= 3) {  // urxvt mouse: ESC [ b ; x ; y M
    return event(n, mouse_from_code(p.get(0) - 32u, p.get(1), p.get(2), false));
  }
  if (final == '~') {
    if (p.get(0) == 200 && p.values.size() == 1) return Decoded{DecodeStatus::PasteStart, n, {}};
    // xterm's modifyOtherKeys: CSI 27 ; mods ; code ~
    if (p.get(0) == 27 && p.values.size() == 3) return numbered_key(n, p.get(2), mods, kind);
    if (auto code = tilde_key(p.get(0))) return event(n, key(*code, mods, kind));
    return skip(n);  // a paste's end marker without its start, and unknown keys
  }
  if (final == 'Z') return event(n, key(Key::BackTab, mods | KeyModifiers::SHIFT, kind));
  if (final == 'u') return numbered_key(n, p.get(0), mods, kind);
  if (auto code = letter_key(static_cast<char>(final))) return event(n, key(*code, mods, kind));
  return skip(n);  // focus reports, cursor reports and the like
}

Decoded decode_ss3(std::string_view in, bool more) {
  // in starts with ESC 'O'; some terminals put a modifier digit before the final.
  if (in.size() < 3)
    return more ? incomplete() : event(2, key(KeyCode::character(U'O'), KeyModifiers::ALT));
  std::size_t i = 2;
  unsigned modp = 1;
  if (in[i] >= '0' && in[i] <= '9') {
    modp = unsigned(in[i] - '0');
    ++i;
    if (i >= in.size()) return more ? incomplete() : skip(in.size());
  }
  const char final = in[i];
  const KeyModifiers mods = xterm_modifiers(modp);
  if (final == 'M') return event(i + 1, key(Key::Enter, mods));  // keypad Enter
  if (auto code = letter_key(final)) return event(i + 1, key(*code, mods));
  return skip(i + 1);
}

}  // namespace

Decoded decode_event(std::string_view in, bool more) {
  if (in.empty()) return incomplete();
  if (in[0] != '\x1b') return decode_char(in, more);
  if (in.size() == 1) return more ? incomplete() : event(1, key(Key::Esc));
  if (in[1] == '[') return decode_csi(in, more);
  if (in[1] == 'O') return decode_ss3(in, more);

  // Alt + key: Esc followed by the key's own bytes. Of three Escs in a row the first
  // is a key of its own, so a long run never nests deeper than two.
  if (in[1] == '\x1b' && in.size() > 2 && in[2] == '\x1b') return event(1, key(Key::Esc));
  const Decoded rest = decode_event(in.substr(1), more);
  if (rest.status == DecodeStatus::Incomplete) return rest;
  if (rest.status == DecodeStatus::Event) {
    if (auto* k = std::get_if<KeyEvent>(&*rest.event)) {
      KeyEvent alt = *k;
      alt.modifiers |= KeyModifiers::ALT;
      return event(rest.consumed + 1, alt);
    }
  }
  // Esc before something that is not a key: report the Esc on its own.
  return event(1, key(Key::Esc));
}

namespace {

// The paste's text as the event carries it: CR LF, CR and LF each one line feed, and
// bytes that are not UTF-8 left out.
std::string paste_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b == '\r') {
      out += '\n';
      i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
    } else if (b < 0x80) {
      out += raw[i++];
    } else {
      const utf8::Sequence s = utf8::read(raw, i);
      if (s.form == utf8::Form::whole) out.append(raw.substr(i, s.size));
      i += s.form == utf8::Form::whole ? s.size : 1;
    }
  }
  return out;
}

// How many bytes at the end of `text` could be the start of the end marker.
std::size_t marker_prefix_at_end(std::string_view text) {
  for (std::size_t k = std::min(text.size(), PASTE_END.size() - 1); k > 0; --k) {
    if (text.substr(text.size() - k) == PASTE_END.substr(0, k)) return k;
  }
  return 0;
}

}  // namespace

std::optional<Event> KeyDecoder::take_paste(std::size_t& pos, bool more) {
  const std::string_view rest = std::string_view(pending_).substr(pos);
  const std::size_t end = rest.find(PASTE_END);
  if (end == std::string_view::npos && more) {
    // Keep back what may be the first bytes of the end marker.
    const std::size_t body = rest.size() - marker_prefix_at_end(rest);
    paste_.append(rest.substr(0, body));
    pos += body;
    return std::nullopt;
  }
  const std::size_t body = end == std::string_view::npos ? rest.size() : end;
  paste_.append(rest.substr(0, body));
  pos += end == std::string_view::npos ? rest.size() : end + PASTE_END.size();
  in_paste_ = false;
  PasteEvent paste{paste_text(paste_)};
  paste_.clear();
  paste_.shrink_to_fit();
  return Event(std::move(paste));
}

std::optional<Event> KeyDecoder::next(bool more) {
  std::size_t pos = 0;
  std::optional<Event> out;
  while (pos < pending_.size() || in_paste_) {
    if (in_paste_) {
      out = take_paste(pos, more);
      break;
    }
    Decoded d = decode_event(std::string_view(pending_).substr(pos), more);
    if (d.status == DecodeStatus::Incomplete) break;
    pos += d.consumed;
    if (d.status == DecodeStatus::PasteStart) in_paste_ = true;
    if (d.status == DecodeStatus::Event) {
      out = std::move(d.event);
      break;
    }
  }
  pending_.erase(0, pos);
  return out;
}

}  // namespace fw::term
