#include "ui/table_view/draw_query.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/widgets/block.hpp"
#include "platform/widgets/clear.hpp"
#include "platform/widgets/layout.hpp"
#include "platform/widgets/list.hpp"
#include "platform/widgets/paragraph.hpp"
#include "ui/palette.hpp"
#include "ui/table_view/autocomplete.hpp"
#include "ui/table_view/draw_grid.hpp"
#include "ui/table_view/sql_highlight.hpp"

namespace fw::ui {

using namespace widgets;

namespace {

void draw_editor(const TableView& view, const Rect& area, Buffer& buf) {
  Block block = Block::rounded(box_style());
  block.title(Line{Span(" SQL ", accent_bold()), colored(" Ctrl+S run ", DARK_GRAY),
                   colored(" Enter newline ", DARK_GRAY)});
  Paragraph editor;
  editor.block = std::move(block);
  // Indentation is part of the query: keep it on every wrapped row.
  editor.wrap = Wrap{false};
  if (view.editor.query.empty()) {
    editor.text = Text(Span("SELECT * FROM ...;", fg(DARK_GRAY)));
  } else {
    // Only what the box can show is coloured: a pasted script can be megabytes, and
    // every line takes at least one row.
    const Rect inner = editor.block->inner(area.intersection(buf.area()));
    editor.text = Text(editor_lines(view.editor.query, inner.height, [&](std::string_view line) {
      return editor.reach(line, inner.width, inner.height);
    }));
  }
  editor.render(area, buf);
}

void draw_popup(const TableView& view, const Rect& editor, Buffer& buf) {
  // On a low screen the popup would reach past the bottom edge: cut it there.
  const Rect area = popup_rect(editor, view.editor.suggestions).intersection(buf.area());
  if (area.is_empty()) return;
  Clear{}.render(area, buf);
  List list;
  // Only the rows the popup has room for: the list may hold thousands.
  list.items = suggestion_items(view.editor.suggestions, view.editor.suggestion_index, area.height);
  list.block = Block::rounded(Style{}.bg(POPUP_BG));
  // No cursor: always from the first suggestion, nothing highlighted.
  list.render(area, buf);
}

void draw_text_box(const std::string& text, Color color, const char* title, const Rect& area,
                   Buffer& buf) {
  Block block = Block::rounded(box_style());
  block.title(Line(title));
  Paragraph p;
  p.text = Text(text);
  p.style = fg(color);
  p.block = std::move(block);
  p.render(area, buf);
}

void draw_results(const TableView& view, const Rect& area, Buffer& buf) {
  if (view.outcome.message) {
    draw_text_box(*view.outcome.message, GREEN, " Result ", area, buf);
    return;
  }
  if (view.outcome.error) {
    draw_text_box(*view.outcome.error, RED, " Error ", area, buf);
    return;
  }
  if (!view.outcome.results() || view.outcome.results()->empty()) {
    Paragraph p;
    p.text = Text(Span("Run a query to see results here", fg(DARK_GRAY)));
    p.block = Block::rounded(box_style());
    p.render(area, buf);
    return;
  }
  const auto& sets = *view.outcome.results();
  const std::size_t n = sets.size();
  const std::size_t k = std::min(view.outcome.result_index, n - 1);
  const QueryResult& set = sets[k];
  Line title;
  if (n >= 2) title.spans.push_back(colored(fmt::format(" ◀ {}/{} ▶ ", k + 1, n), ACCENT));
  title.spans.push_back(Span(" Result ", accent_bold()));
  title.spans.push_back(colored(
      fmt::format("── {} rows · {} cols ", set.rows.size(), set.columns.size()), DARK_GRAY));
  // The grid has no cursor and always shows its first rows: rows below the box are
  // not built at all (a result can hold millions).
  const std::size_t visible = std::min<std::size_t>(set.rows.size(), area.height);
  const std::span<const std::vector<CellValue>> top(set.rows.data(), visible);
  const widgets::Table grid = grid_table(set.columns, result_rows(top, shown_bytes(area.width)),
                                         view.outcome.result_widths()[k], std::move(title));
  grid.render(area, buf);
}

}  // namespace

Rect popup_rect(const Rect& editor, const std::vector<std::string>& suggestions) {
  std::size_t longest = 0;
  for (const auto& s : suggestions) longest = std::max(longest, s.size());
  const std::size_t wanted = std::max<std::size_t>(longest, 16) + 4;
  const std::size_t shown = std::min(suggestions.size(), POPUP_ROWS);
  const Rect anchor =
      Layout::vertical({Constraint::length(3)}).with_margin(1).split_n<1>(editor)[0];
  // The width is compared as a 16-bit count, as the layout measures it.
  const auto width = std::min<std::uint16_t>(anchor.width, static_cast<std::uint16_t>(wanted));
  return Rect::clipped(anchor.x, static_cast<std::uint16_t>(anchor.y + 1), width,
                       static_cast<std::uint16_t>(shown + 2));
}

void draw_query_tab(const TableView& view, const Rect& content, Buffer& buf) {
  // Height inside the tab's margin of 2.
  const int inside = std::max(0, int(content.height) - 4);
  const auto editor_height = static_cast<std::uint16_t>(
      std::clamp(inside - int(RESULTS_MIN_HEIGHT), int(EDITOR_MIN_HEIGHT), int(EDITOR_HEIGHT)));
  const auto [editor, results] =
      Layout::vertical({Constraint::length(editor_height), Constraint::fill(1)})
          .with_margin(2)
          .split_n<2>(content);
  draw_editor(view, editor, buf);
  draw_results(view, results, buf);
  // The popup lies inside the editor box unless the screen is too low for a whole
  // editor; drawn last, it then stays on top of the results.
  if (!view.editor.suggestions.empty()) draw_popup(view, editor, buf);
}

}  // namespace fw::ui
