/*
 * Builds spans with only a foreground set, for titles and key hints.
 */
#include "ui/palette.hpp"

namespace fw::ui {

widgets::Span colored(std::string text, widgets::Color c) {
  return widgets::Span(std::move(text), fg(c));
}

widgets::Span key_span(std::string text) { return colored(std::move(text), ACCENT); }

}  // namespace fw::ui
