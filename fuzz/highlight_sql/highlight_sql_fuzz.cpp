// The editor's SQL colouring on arbitrary text. Per line: the span texts joined give
// the line back, no span is empty, every span sets a foreground colour and nothing
// else but bold, and on well-formed UTF-8 no span cuts a character. editor_lines gives
// one line per line feed plus one, the cursor block last.
#include "ui/table_view/sql_highlight.hpp"

#include "common/fuzz_check.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string check_line(const fw::widgets::Line& line, bool utf8) {
  std::string joined;
  for (const auto& span : line.spans) {
    FUZZ_CHECK(!span.content.empty());
    FUZZ_CHECK(span.style.foreground.has_value());
    FUZZ_CHECK(!span.style.background && !span.style.underline);
    FUZZ_CHECK(span.style.removed == fw::widgets::Modifier{});
    FUZZ_CHECK(span.style.added == fw::widgets::Modifier{} ||
               span.style.added == fw::widgets::Modifier::BOLD);
    if (utf8) FUZZ_CHECK(fuzz::is_valid_utf8(span.content));
    joined += span.content;
  }
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool utf8 = fuzz::is_valid_utf8(text);

  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t lf = text.find('\n', start);
    pieces.push_back(std::string_view(text).substr(
        start, lf == std::string::npos ? std::string::npos : lf - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  for (auto piece : pieces) FUZZ_CHECK(check_line(fw::ui::highlight_sql(piece), utf8) == piece);

  auto lines = fw::ui::editor_lines(text);
  FUZZ_CHECK(lines.size() == pieces.size());
  FUZZ_CHECK(!lines.back().spans.empty() &&
             lines.back().spans.back().content == fw::ui::CURSOR_BLOCK);
  lines.back().spans.pop_back();
  for (std::size_t i = 0; i < lines.size(); ++i)
    FUZZ_CHECK(check_line(lines[i], utf8) == pieces[i]);
  return 0;
}
