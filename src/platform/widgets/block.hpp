#pragma once
// A box: border lines on chosen sides, titles on the top and bottom borders,
// an inner margin and a style laid over the whole rectangle first.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/widgets/buffer.hpp"
#include "platform/widgets/geometry.hpp"
#include "platform/widgets/style.hpp"
#include "platform/widgets/text.hpp"

namespace fw::widgets {

struct Borders {
  std::uint8_t bits = 0;
  constexpr bool operator==(const Borders&) const = default;
  constexpr bool contains(Borders b) const { return (bits & b.bits) == b.bits; }
  constexpr Borders operator|(Borders b) const {
    return Borders{static_cast<std::uint8_t>(bits | b.bits)};
  }

  static const Borders NONE, TOP, RIGHT, BOTTOM, LEFT, ALL;
};

inline constexpr Borders Borders::NONE{0};
inline constexpr Borders Borders::TOP{1 << 0};
inline constexpr Borders Borders::RIGHT{1 << 1};
inline constexpr Borders Borders::BOTTOM{1 << 2};
inline constexpr Borders Borders::LEFT{1 << 3};
inline constexpr Borders Borders::ALL{0x0F};

// Plain: ┌┐└┘ with │ and ─. Rounded: ╭╮╰╯ with the same lines.
enum class BorderType : std::uint8_t { Plain, Rounded, Double, Thick };

enum class TitlePosition : std::uint8_t { Top, Bottom };

struct Title {
  Line content;
  TitlePosition position = TitlePosition::Top;
  // Unset: the line's own alignment, else left.
  std::optional<Alignment> alignment;
};

// Cells between the border lines and the content.
struct Padding {
  std::uint16_t left = 0, right = 0, top = 0, bottom = 0;
  static constexpr Padding uniform(std::uint16_t n) { return Padding{n, n, n, n}; }
  constexpr bool operator==(const Padding&) const = default;
};

struct Block {
  Borders borders = Borders::NONE;
  BorderType border_type = BorderType::Plain;
  Style style;         // laid over the whole rectangle before borders and titles
  Style border_style;  // extra style for the border lines only (none in this UI)
  std::vector<Title> titles;
  Padding padding;

  // The usual box: all four sides rounded, with a style.
  static Block rounded(Style style = {}) { return Block{Borders::ALL, BorderType::Rounded, style}; }

  // A title on the top border, aligned as the line says (left when it says nothing).
  Block& title(Line line) & {
    titles.push_back(Title{std::move(line), TitlePosition::Top, std::nullopt});
    return *this;
  }
  Block&& title(Line line) && { return std::move(title(std::move(line))); }
  Block& title(Line line, Alignment a) & {
    titles.push_back(Title{std::move(line), TitlePosition::Top, a});
    return *this;
  }
  Block&& title(Line line, Alignment a) && { return std::move(title(std::move(line), a)); }
  Block& title_bottom(Line line) & {
    titles.push_back(Title{std::move(line), TitlePosition::Bottom, std::nullopt});
    return *this;
  }
  Block&& title_bottom(Line line) && { return std::move(title_bottom(std::move(line))); }
  Block& title_bottom(Line line, Alignment a) & {
    titles.push_back(Title{std::move(line), TitlePosition::Bottom, a});
    return *this;
  }
  Block&& title_bottom(Line line, Alignment a) && {
    return std::move(title_bottom(std::move(line), a));
  }

  // The area left for content: inside the borders, less the padding.
  Rect inner(const Rect& area) const;

  void render(const Rect& area, Buffer& buf) const;
};

// What a widget's render does first: cuts the area to the buffer, lays the widget's
// style over it and draws its box, if any. Returns the area left for the content.
Rect render_base(const Rect& area, Buffer& buf, const Style& style,
                 const std::optional<Block>& block);

}  // namespace fw::widgets
