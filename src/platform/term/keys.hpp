#pragma once
// Input events as the terminal reports them: keys, mouse reports and resizes.

#include <cstdint>
#include <string>
#include <variant>

namespace fw::term {

// Named keys; Key::Char and Key::F carry their character / number in KeyCode.
enum class Key : std::uint8_t {
  Null,
  Char,
  F,
  Backspace,
  Enter,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Tab,
  BackTab,
  Delete,
  Insert,
  Esc,
  CapsLock,
  ScrollLock,
  NumLock,
  PrintScreen,
  Pause,
  Menu,
  KeypadBegin,
  Media,
  Modifier,
};

struct KeyCode {
  Key key = Key::Null;
  char32_t ch = 0;          // Key::Char: one Unicode scalar value, case kept
  std::uint8_t number = 0;  // Key::F: 1..12 (and beyond if reported)

  constexpr KeyCode() = default;
  // So that `event.code == Key::Enter` reads naturally.
  constexpr KeyCode(Key k) : key(k) {}

  static constexpr KeyCode character(char32_t c) {
    KeyCode k(Key::Char);
    k.ch = c;
    return k;
  }
  static constexpr KeyCode function(std::uint8_t n) {
    KeyCode k(Key::F);
    k.number = n;
    return k;
  }

  constexpr bool is_char(char32_t c) const { return key == Key::Char && ch == c; }
  constexpr bool operator==(const KeyCode&) const = default;
};

// Modifier keys held with a key or mouse report.
struct KeyModifiers {
  std::uint8_t bits = 0;

  constexpr bool operator==(const KeyModifiers&) const = default;
  constexpr bool contains(KeyModifiers m) const { return (bits & m.bits) == m.bits; }
  constexpr bool is_empty() const { return bits == 0; }
  constexpr KeyModifiers operator|(KeyModifiers m) const {
    return KeyModifiers{static_cast<std::uint8_t>(bits | m.bits)};
  }
  constexpr KeyModifiers& operator|=(KeyModifiers m) {
    bits |= m.bits;
    return *this;
  }

  static const KeyModifiers NONE, SHIFT, CONTROL, ALT, SUPER, HYPER, META;
};

inline constexpr KeyModifiers KeyModifiers::NONE{0};
inline constexpr KeyModifiers KeyModifiers::SHIFT{1 << 0};
inline constexpr KeyModifiers KeyModifiers::CONTROL{1 << 1};
inline constexpr KeyModifiers KeyModifiers::ALT{1 << 2};
inline constexpr KeyModifiers KeyModifiers::SUPER{1 << 3};
inline constexpr KeyModifiers KeyModifiers::HYPER{1 << 4};
inline constexpr KeyModifiers KeyModifiers::META{1 << 5};

enum class KeyEventKind : std::uint8_t { Press, Repeat, Release };

// Keypad / lock flags; only terminals with extended keyboard reporting send them.
struct KeyEventState {
  std::uint8_t bits = 0;
  constexpr bool operator==(const KeyEventState&) const = default;
  constexpr bool contains(KeyEventState s) const { return (bits & s.bits) == s.bits; }

  static const KeyEventState NONE, KEYPAD, CAPS_LOCK, NUM_LOCK;
};

inline constexpr KeyEventState KeyEventState::NONE{0};
inline constexpr KeyEventState KeyEventState::KEYPAD{1 << 0};
inline constexpr KeyEventState KeyEventState::CAPS_LOCK{1 << 1};
inline constexpr KeyEventState KeyEventState::NUM_LOCK{1 << 2};

struct KeyEvent {
  KeyCode code;
  KeyModifiers modifiers;
  KeyEventKind kind = KeyEventKind::Press;
  KeyEventState state;

  constexpr bool operator==(const KeyEvent&) const = default;
};

enum class MouseButton : std::uint8_t { Left, Middle, Right, None };

enum class MouseEventKind : std::uint8_t {
  Down,
  Up,
  Drag,
  Moved,
  ScrollUp,
  ScrollDown,
  ScrollLeft,
  ScrollRight
};

struct MouseEvent {
  MouseEventKind kind = MouseEventKind::Moved;
  MouseButton button = MouseButton::None;  // Down / Up / Drag only
  std::uint16_t column = 0;                // 0-based
  std::uint16_t row = 0;                   // 0-based
  KeyModifiers modifiers;

  constexpr bool operator==(const MouseEvent&) const = default;
};

// The terminal's new size in cells.
struct ResizeEvent {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;

  constexpr bool operator==(const ResizeEvent&) const = default;
};

// A bracketed paste (control.hpp): the text pasted, as one event however many reads it
// took. Its line breaks, sent as CR, LF or CR LF, are each one line feed; bytes that are
// not UTF-8 are left out, as they are from typed keys. Anything else stays as pasted,
// control characters included.
struct PasteEvent {
  std::string text;

  bool operator==(const PasteEvent&) const = default;
};

// Focus changes are not switched on by this library, so an Event is always one of these.
using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent, PasteEvent>;

}  // namespace fw::term
