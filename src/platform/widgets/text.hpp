#pragma once
// Styled text: a Text is lines, a Line is spans, a Span is a string with a
// style. When drawn, a character gets its span's style over its line's style
// over the drawing widget's style over the cell's current state.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/widgets/style.hpp"

namespace fw::widgets {

enum class Alignment : unsigned char { Left, Center, Right };

struct Span {
  std::string content;
  Style style;

  Span() = default;
  Span(std::string text) : content(std::move(text)) {}
  Span(const char* text) : content(text) {}
  Span(std::string_view text) : content(text) {}
  Span(std::string text, Style s) : content(std::move(text)), style(s) {}

  // Display width in cells (wide characters count 2, zero-width ones 0).
  std::size_t width() const;
  bool operator==(const Span&) const = default;
};

struct Line {
  std::vector<Span> spans;
  Style style;
  std::optional<Alignment> alignment;  // unset: the widget's alignment

  Line() = default;
  Line(std::string text) { spans.emplace_back(std::move(text)); }
  Line(const char* text) { spans.emplace_back(text); }
  Line(std::string_view text) { spans.emplace_back(text); }
  Line(Span span) { spans.push_back(std::move(span)); }
  Line(std::vector<Span> s) : spans(std::move(s)) {}
  Line(std::vector<Span> s, Style st) : spans(std::move(s)), style(st) {}
  Line(std::initializer_list<Span> s) : spans(s) {}

  Line styled(Style s) const& {
    Line l = *this;
    l.style = s;
    return l;
  }
  Line styled(Style s) && {
    style = s;
    return std::move(*this);
  }
  Line aligned(Alignment a) const& {
    Line l = *this;
    l.alignment = a;
    return l;
  }
  Line aligned(Alignment a) && {
    alignment = a;
    return std::move(*this);
  }
  Line centered() const& { return aligned(Alignment::Center); }
  Line centered() && { return std::move(*this).aligned(Alignment::Center); }

  std::size_t width() const;
  bool operator==(const Line&) const = default;
};

struct Text {
  std::vector<Line> lines;
  Style style;
  std::optional<Alignment> alignment;

  Text() = default;
  // Split at line feeds into unstyled lines.
  Text(std::string_view text);
  Text(const char* text) : Text(std::string_view(text)) {}
  Text(const std::string& text) : Text(std::string_view(text)) {}
  Text(Span span) { lines.emplace_back(std::move(span)); }
  Text(Line line) { lines.push_back(std::move(line)); }
  Text(std::vector<Line> l) : lines(std::move(l)) {}
  Text(std::initializer_list<Line> l) : lines(l) {}

  // Split a string at line feeds, every line given `style`.
  static Text styled(std::string_view text, Style style);

  std::size_t height() const { return lines.size(); }
  std::size_t width() const;  // widest line
  bool operator==(const Text&) const = default;
};

}  // namespace fw::widgets
