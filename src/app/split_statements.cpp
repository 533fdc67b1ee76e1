#include "app/split_statements.hpp"

#include <cstddef>
#include <vector>

#include "app/unicode_text.hpp"
#include "platform/utf8/utf8.hpp"

namespace fw {

namespace {

// Every byte below 0x80 is a character of its own and never part of a longer sequence, so
// the ASCII delimiters below can be looked for byte by byte without breaking a character.

// Position after the next `closer` at or after `pos`, or the end of the text.
std::size_t past_next(std::string_view sql, std::size_t pos, std::string_view closer) {
  const std::size_t at = sql.find(closer, pos);
  return at == std::string_view::npos ? sql.size() : at + closer.size();
}

// `pos` is just after the opening single quote. A doubled quote stays in the string; a
// backslash is an ordinary character.
std::size_t past_string(std::string_view sql, std::size_t pos) {
  for (;;) {
    const std::size_t at = sql.find('\'', pos);
    if (at == std::string_view::npos) return sql.size();
    if (at + 1 < sql.size() && sql[at + 1] == '\'') {
      pos = at + 2;
      continue;
    }
    return at + 1;
  }
}

// `pos` is at a dollar sign. The tag runs to the next dollar sign, whatever it holds; the
// body runs to the first later copy of the whole delimiter, compared by character.
std::size_t past_dollar_quote(std::string_view sql, std::size_t pos) {
  const std::size_t tag_end = sql.find('$', pos + 1);
  if (tag_end == std::string_view::npos) return sql.size();
  const std::vector<char32_t> delimiter =
      utf8::decode_all_replacing(sql.substr(pos, tag_end + 1 - pos));

  // A dollar sign stands only at the delimiter's two ends, so no part of it that has
  // matched can begin another match: a mismatch starts over, at this character when it
  // is a dollar sign. One pass, however long the tag.
  std::size_t matched = 0;
  for (std::size_t at = tag_end + 1; at < sql.size();) {
    const utf8::Char c = utf8::decode_replacing(sql, at);
    at += c.size;
    if (c.code_point == delimiter[matched]) {
      ++matched;
    } else {
      matched = c.code_point == U'$' ? 1 : 0;
    }
    if (matched == delimiter.size()) return at;
  }
  return sql.size();
}

}  // namespace

std::vector<std::string> split_statements(std::string_view sql) {
  std::vector<std::string> statements;
  std::size_t start = 0;
  const auto finish = [&](std::size_t end) {
    const std::string_view piece = sql.substr(start, end - start);
    if (!is_blank(piece)) statements.emplace_back(piece);
  };

  std::size_t pos = 0;
  while (pos < sql.size()) {
    const char c = sql[pos];
    const bool has_next = pos + 1 < sql.size();
    if (c == '"') {
      pos = past_next(sql, pos + 1, "\"");
    } else if (c == '\'') {
      pos = past_string(sql, pos + 1);
    } else if (c == '-' && has_next && sql[pos + 1] == '-') {
      // Stops before the line feed, which is then scanned as an ordinary character.
      const std::size_t lf = sql.find('\n', pos + 2);
      pos = lf == std::string_view::npos ? sql.size() : lf;
    } else if (c == '/' && has_next && sql[pos + 1] == '*') {
      // Not nested: the first closing pair after the opener ends it.
      pos = past_next(sql, pos + 2, "*/");
    } else if (c == '$') {
      pos = past_dollar_quote(sql, pos);
    } else if (c == ';') {
      finish(pos);
      start = ++pos;
    } else {
      pos += utf8::decode_replacing(sql, pos).size;
    }
  }
  finish(sql.size());
  return statements;
}

}  // namespace fw
