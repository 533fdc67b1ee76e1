#include "platform/pg/copy_text.hpp"

#include <cstring>

#include "platform/utf8/byte_scan.hpp"

namespace fw::pg {

namespace {

int digit_value(char c, int base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 8) return -1;
  if (c >= '8' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to `most` digits of `base` from `at`, as one byte.
char escaped_number(std::string_view field, std::size_t& at, int base, int most) {
  int value = 0;
  for (int n = 0; n < most && at < field.size(); ++n) {
    const int digit = digit_value(field[at], base);
    if (digit < 0) break;
    value = value * base + digit;
    ++at;
  }
  return static_cast<char>(value & 0xff);
}

void unescape(std::string_view field, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < field.size();) {
    const char c = field[i++];
    if (c != '\\' || i == field.size()) {
      out += c;
      continue;
    }
    const char e = field[i++];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'x':
        if (i < field.size() && digit_value(field[i], 16) >= 0) {
          out += escaped_number(field, i, 16, 2);
        } else {
          out += 'x';
        }
        break;
      default:
        if (e >= '0' && e <= '7') {
          --i;
          out += escaped_number(field, i, 8, 3);
        } else {
          out += e;  // the backslash itself, or any other character standing for itself
        }
    }
  }
}

// The length of the field at the start of `line` (up to a tab or the end), and whether it
// holds a backslash.
std::size_t field_length(std::string_view line, bool& escaped) {
  escaped = false;
  for (std::size_t at = 0;;) {
    at += utf8::scan::find_either(line.substr(at), '\t', '\\');
    if (at == line.size() || line[at] == '\t') return at;
    escaped = true;
    at += at + 1 < line.size() ? 2 : 1;  // the backslash and the character it escapes, a tab too
  }
}

}  // namespace

bool CopyTextRow::read(std::string_view line, std::size_t columns) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  texts_.resize(columns);
  nulls_.resize(columns);
  if (unescaped_.size() < columns) unescaped_.resize(columns);
  // A row of no columns is an empty line; so is a row of one empty text.
  if (columns == 0) return line.empty();
  std::size_t field = 0;
  for (;;) {
    bool escaped = false;
    const std::size_t length = field_length(line, escaped);
    const std::string_view text = line.substr(0, length);
    if (field == columns) return false;
    const bool null = text == "\\N";
    nulls_[field] = null;
    if (null) {
      texts_[field] = {};
    } else if (!escaped) {
      texts_[field] = text;
    } else {
      unescape(text, unescaped_[field]);
      texts_[field] = unescaped_[field];
    }
    ++field;
    if (length == line.size()) break;
    line.remove_prefix(length + 1);
  }
  return field == columns;
}

}  // namespace fw::pg
