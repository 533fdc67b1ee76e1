#pragma once
// Every colour the terminal UI uses, and the few styles built from them that
// several drawing units share. Named colours go out as 256-colour indexes,
// the RGB ones as 24-bit colour.
#include <string>

#include "platform/widgets/style.hpp"
#include "platform/widgets/text.hpp"

namespace fw::ui {

inline constexpr widgets::Color ACCENT = widgets::Color::rgb(0, 230, 118);
inline constexpr widgets::Color STRIPE_BG = widgets::Color::rgb(24, 24, 32);
inline constexpr widgets::Color POPUP_BG = widgets::Color::rgb(16, 16, 24);

inline constexpr widgets::Color RED = widgets::Color::indexed(1);
inline constexpr widgets::Color GREEN = widgets::Color::indexed(2);
inline constexpr widgets::Color YELLOW = widgets::Color::indexed(3);
inline constexpr widgets::Color BLUE = widgets::Color::indexed(4);
inline constexpr widgets::Color MAGENTA = widgets::Color::indexed(5);
inline constexpr widgets::Color GRAY = widgets::Color::indexed(7);
inline constexpr widgets::Color DARK_GRAY = widgets::Color::indexed(8);

// A style that sets only this foreground.
constexpr widgets::Style fg(widgets::Color c) { return widgets::Style{}.fg(c); }
// ACCENT and bold: tab titles, box titles, selected entries.
constexpr widgets::Style accent_bold() { return fg(ACCENT).bold(); }
// The box style of every bordered box.
constexpr widgets::Style box_style() { return fg(BLUE); }

// A span of text in one foreground.
widgets::Span colored(std::string text, widgets::Color c);
// A key hint's key, e.g. "[?]".
widgets::Span key_span(std::string text);

}  // namespace fw::ui
