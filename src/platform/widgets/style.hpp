#pragma once
// The style model: colours, modifier flags and styles that patch a cell.
// A style sets colours it names and leaves the others alone; its modifiers
// are split into those it adds and those it removes.

#include <cstdint>
#include <optional>

namespace fw::widgets {

// A terminal colour: the terminal's default (Reset), a palette index (the
// sixteen named colours are indexes 0..15, sent as 38;5;n) or 24-bit RGB.
struct Color {
  enum class Kind : std::uint8_t { Reset, Indexed, Rgb };
  Kind kind = Kind::Reset;
  std::uint8_t index = 0;            // Indexed only
  std::uint8_t r = 0, g = 0, b = 0;  // Rgb only

  static constexpr Color reset() { return Color{}; }
  static constexpr Color indexed(std::uint8_t i) { return Color{Kind::Indexed, i, 0, 0, 0}; }
  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color{Kind::Rgb, 0, r, g, b};
  }

  constexpr bool operator==(const Color&) const = default;

  // Named colours (palette indexes 0..15).
  static const Color BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, GRAY;
  static const Color DARK_GRAY, LIGHT_RED, LIGHT_GREEN, LIGHT_YELLOW, LIGHT_BLUE, LIGHT_MAGENTA,
      LIGHT_CYAN, WHITE;
};

inline constexpr Color Color::BLACK = Color::indexed(0);
inline constexpr Color Color::RED = Color::indexed(1);
inline constexpr Color Color::GREEN = Color::indexed(2);
inline constexpr Color Color::YELLOW = Color::indexed(3);
inline constexpr Color Color::BLUE = Color::indexed(4);
inline constexpr Color Color::MAGENTA = Color::indexed(5);
inline constexpr Color Color::CYAN = Color::indexed(6);
inline constexpr Color Color::GRAY = Color::indexed(7);
inline constexpr Color Color::DARK_GRAY = Color::indexed(8);
inline constexpr Color Color::LIGHT_RED = Color::indexed(9);
inline constexpr Color Color::LIGHT_GREEN = Color::indexed(10);
inline constexpr Color Color::LIGHT_YELLOW = Color::indexed(11);
inline constexpr Color Color::LIGHT_BLUE = Color::indexed(12);
inline constexpr Color Color::LIGHT_MAGENTA = Color::indexed(13);
inline constexpr Color Color::LIGHT_CYAN = Color::indexed(14);
inline constexpr Color Color::WHITE = Color::indexed(15);

// A set of text attributes, combined with | and tested with contains().
struct Modifier {
  std::uint16_t bits = 0;

  constexpr bool operator==(const Modifier&) const = default;
  constexpr bool contains(Modifier m) const { return (bits & m.bits) == m.bits; }
  constexpr bool intersects(Modifier m) const { return (bits & m.bits) != 0; }
  constexpr bool is_empty() const { return bits == 0; }
  constexpr Modifier operator|(Modifier m) const {
    return Modifier{static_cast<std::uint16_t>(bits | m.bits)};
  }
  constexpr Modifier operator&(Modifier m) const {
    return Modifier{static_cast<std::uint16_t>(bits & m.bits)};
  }
  // Set difference: the flags of *this that are not in m.
  constexpr Modifier operator-(Modifier m) const {
    return Modifier{static_cast<std::uint16_t>(bits & ~m.bits)};
  }
  constexpr Modifier& operator|=(Modifier m) {
    bits |= m.bits;
    return *this;
  }
  constexpr Modifier& operator-=(Modifier m) {
    bits &= static_cast<std::uint16_t>(~m.bits);
    return *this;
  }

  static const Modifier NONE, BOLD, DIM, ITALIC, UNDERLINED, SLOW_BLINK, RAPID_BLINK, REVERSED,
      HIDDEN, CROSSED_OUT;
};

inline constexpr Modifier Modifier::NONE{0};
inline constexpr Modifier Modifier::BOLD{1 << 0};
inline constexpr Modifier Modifier::DIM{1 << 1};
inline constexpr Modifier Modifier::ITALIC{1 << 2};
inline constexpr Modifier Modifier::UNDERLINED{1 << 3};
inline constexpr Modifier Modifier::SLOW_BLINK{1 << 4};
inline constexpr Modifier Modifier::RAPID_BLINK{1 << 5};
inline constexpr Modifier Modifier::REVERSED{1 << 6};
inline constexpr Modifier Modifier::HIDDEN{1 << 7};
inline constexpr Modifier Modifier::CROSSED_OUT{1 << 8};

// A patch for cells: unset colours leave the cell's colour as it is.
// Build with the chained setters: Style{}.fg(Color::BLUE).add_modifier(Modifier::BOLD).
struct Style {
  std::optional<Color> foreground;
  std::optional<Color> background;
  std::optional<Color> underline;  // underline colour (SGR 58)
  Modifier added;
  Modifier removed;

  constexpr bool operator==(const Style&) const = default;

  constexpr Style fg(Color c) const {
    Style s = *this;
    s.foreground = c;
    return s;
  }
  constexpr Style bg(Color c) const {
    Style s = *this;
    s.background = c;
    return s;
  }
  constexpr Style underline_color(Color c) const {
    Style s = *this;
    s.underline = c;
    return s;
  }
  constexpr Style add_modifier(Modifier m) const {
    Style s = *this;
    s.added |= m;
    s.removed -= m;
    return s;
  }
  constexpr Style remove_modifier(Modifier m) const {
    Style s = *this;
    s.removed |= m;
    s.added -= m;
    return s;
  }
  constexpr Style bold() const { return add_modifier(Modifier::BOLD); }
  constexpr Style italic() const { return add_modifier(Modifier::ITALIC); }
  constexpr Style underlined() const { return add_modifier(Modifier::UNDERLINED); }
  constexpr Style reversed() const { return add_modifier(Modifier::REVERSED); }

  // `other` laid over this style: its colours win where set, its modifier
  // changes are applied after ours.
  constexpr Style patch(const Style& other) const {
    Style s = *this;
    if (other.foreground) s.foreground = other.foreground;
    if (other.background) s.background = other.background;
    if (other.underline) s.underline = other.underline;
    s.added = (s.added - other.removed) | other.added;
    s.removed = (s.removed - other.added) | other.removed;
    return s;
  }

  // A style that sets every colour to the terminal default and removes every modifier.
  static constexpr Style reset() {
    return Style{Color::reset(), Color::reset(), Color::reset(), Modifier{}, Modifier{0x1FF}};
  }
};

}  // namespace fw::widgets
