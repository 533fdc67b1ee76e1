#include "ui/table_view/sql_highlight.hpp"

#include <algorithm>

#include "platform/utf8/utf8.hpp"
#include "ui/palette.hpp"

namespace fw::ui {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }

// Longer than every keyword (TRANSACTION, 11 letters).
constexpr std::size_t LOOK_PAST = 16;

// End (exclusive) of the token that starts at `i`, and its style. Every multi-byte
// character is a token of its own, so tokens always end on character boundaries.
std::pair<std::size_t, widgets::Style> scan_token(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  const char c = s[i];
  const char next = i + 1 < n ? s[i + 1] : '\0';

  if (c == '"') {
    auto close = s.find('"', i + 1);
    return {close == std::string_view::npos ? n : close + 1, fg(MAGENTA)};
  }
  if (c == '\'') {
    std::size_t j = i + 1;
    while (true) {
      auto q = s.find('\'', j);
      if (q == std::string_view::npos) return {n, fg(GREEN)};
      if (q + 1 < n && s[q + 1] == '\'') {
        j = q + 2;  // a doubled quote stays inside the string
        continue;
      }
      return {q + 1, fg(GREEN)};
    }
  }
  if (c == '-' && next == '-') return {n, fg(DARK_GRAY)};
  if (c == '/' && next == '*') {
    auto close = s.find("*/", i + 2);
    return {close == std::string_view::npos ? n : close + 2, fg(DARK_GRAY)};
  }
  if (is_digit(c)) {
    std::size_t j = i + 1;
    while (j < n && (is_digit(s[j]) || s[j] == '.')) ++j;
    return {j, fg(YELLOW)};
  }
  if (is_alpha(c) || c == '_') {
    std::size_t j = i + 1;
    while (j < n && is_word_char(s[j])) ++j;
    return {j, is_sql_keyword(s.substr(i, j - i)) ? accent_bold() : fg(GRAY)};
  }
  switch (c) {
    case '!':
    case '<':
    case '=':
    case '>':
    case '|': {
      std::size_t len = (next == '=' || (c == '|' && next == '|')) ? 2 : 1;
      return {i + len, fg(ACCENT)};
    }
    case '(':
    case ')':
    case ',':
    case ';': return {i + 1, fg(DARK_GRAY)};
    default: break;
  }
  // "." and every other character, ASCII or not.
  return {i + utf8::decode_replacing(s, i).size, fg(GRAY)};
}

}  // namespace

bool is_sql_keyword(std::string_view word) {
  if (word.size() > 11) return false;  // longest keyword: TRANSACTION
  char buf[11];
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    buf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string_view up(buf, word.size());
  return std::find(SQL_KEYWORDS.begin(), SQL_KEYWORDS.end(), up) != SQL_KEYWORDS.end();
}

widgets::Line highlight_sql(std::string_view line) { return highlight_sql(line, line.size()); }

widgets::Line highlight_sql(std::string_view line, std::size_t limit) {
  limit = std::min(limit, line.size());
  // Tokens are scanned no further than this: a token that reaches it from before the
  // limit is longer than any keyword, and its colour is already decided by then.
  const std::string_view scanned = line.substr(0, std::min(line.size(), limit + LOOK_PAST));
  widgets::Line out;
  std::size_t i = 0;
  while (i < limit) {
    auto [end, style] = scan_token(scanned, i);
    out.spans.emplace_back(std::string(line.substr(i, std::min(end, limit) - i)), style);
    i = end;
  }
  return out;
}

std::vector<widgets::Line> editor_lines(const std::string& query) {
  return editor_lines(query, SIZE_MAX, [](std::string_view line) { return line.size(); });
}

std::vector<widgets::Line> editor_lines(const std::string& query, std::size_t max_lines,
                                        const std::function<std::size_t(std::string_view)>& reach) {
  std::vector<widgets::Line> lines;
  std::string_view rest(query);
  while (lines.size() < max_lines) {
    auto lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    lines.push_back(highlight_sql(line, reach(line)));
    if (lf == std::string_view::npos) {
      // The text's last line: the cursor block goes after it.
      lines.back().spans.emplace_back(std::string(CURSOR_BLOCK), fg(ACCENT));
      break;
    }
    rest.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace fw::ui
