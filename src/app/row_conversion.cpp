#include "app/row_conversion.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "platform/pg/copy_text.hpp"
#include "platform/pg/result.hpp"

namespace fw {

enum class ColumnKind : unsigned char { ServerText, Float4, Float8, Bool, Bytea };

namespace {

ColumnKind column_kind(pg::Oid type) {
  switch (type) {
    case pg::type::FLOAT4: return ColumnKind::Float4;
    case pg::type::FLOAT8: return ColumnKind::Float8;
    case pg::type::BOOL: return ColumnKind::Bool;
    case pg::type::BYTEA: return ColumnKind::Bytea;
    // int4 and int8 come as plain decimal (no sign for positives, no leading zeros), and
    // every type without a typed reading is shown as the server writes it.
    default: return ColumnKind::ServerText;
  }
}

std::vector<ColumnKind> column_kinds(const pg::Result& result) {
  std::vector<ColumnKind> kinds(static_cast<std::size_t>(result.column_count()));
  for (std::size_t c = 0; c < kinds.size(); ++c) {
    kinds[c] = column_kind(result.column_type(static_cast<int>(c)));
  }
  return kinds;
}

// The shortest round-trip digits laid out without an exponent. Fixed-format to_chars is
// not enough on its own: past 2^24 (float) or 2^53 (double) it writes the exact binary
// value, so a float 1e20 would read "100000002004087734272" instead of 1 and 20 zeros.
template <class F>
std::string shortest_positional(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return std::string();  // cannot happen with this buffer
  // "-d.ddde+XX": the sign, the significant digits and the power of ten of the first one.
  const std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e_pos = sci.find('e');
  std::string_view mantissa = sci.substr(0, e_pos);
  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  const long whole = static_cast<long>(exponent) + 1;  // digits before the point
  const long count = static_cast<long>(digits.size());
  if (whole <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-whole), '0');
    out += digits;
  } else if (whole >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(whole - count), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(whole));
    out += '.';
    out.append(digits, static_cast<std::size_t>(whole));
  }
  return out;
}

// A positional text from the server already is the canonical form: with the session's
// settings it holds the shortest round-trip digits, and under any other setting at most
// DBL_DIG (FLT_DIG) digits, which read back to a value whose shortest form is that text.
bool is_positional(std::string_view text) {
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '.' && c != '-') return false;
  }
  return !text.empty();
}

// The positional text of a float the server sent; `scratch` holds it when it differs.
template <class F>
std::string_view float_display(std::string_view server_text, std::string& scratch) {
  if (is_positional(server_text)) return server_text;
  F value{};
  const char* first = server_text.data();
  const char* last = first + server_text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  // The server's float text always parses; if it ever did not, show it as sent.
  if (ec != std::errc() || end != last) return server_text;
  scratch = shortest_positional(value);
  return scratch;
}

// Connections ask for hex, but a user's SET bytea_output = 'escape' in a run changes that:
// the escape form (printable bytes as themselves, a backslash doubled, other bytes as a
// backslash and three octal digits) is turned into hex, so a Blob always holds the one
// form that exports write.
void bytea_hex(std::string_view text, std::string& out) {
  if (text.starts_with("\\x")) {
    out.assign(text);
    return;
  }
  constexpr char DIGITS[] = "0123456789abcdef";
  out = "\\x";
  out.reserve(2 + 2 * text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      ++i;
    } else if (byte == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      byte = static_cast<unsigned char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                        (text[i + 3] - '0'));
      i += 3;
    }
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 15];
  }
}

// One cell from the server's text of it, into `cell` in place; `scratch` holds a float's
// rewritten text on the way.
void convert_into(ColumnKind kind, std::string_view text, bool null, CellValue& cell,
                  std::string& scratch) {
  if (null) return cell.set_null();
  switch (kind) {
    case ColumnKind::ServerText: return cell.set(CellValue::Kind::Text, text);
    case ColumnKind::Float4:
      return cell.set(CellValue::Kind::Text, float_display<float>(text, scratch));
    case ColumnKind::Float8:
      return cell.set(CellValue::Kind::Text, float_display<double>(text, scratch));
    case ColumnKind::Bool: return cell.set(CellValue::Kind::Text, text == "t" ? "true" : "false");
    case ColumnKind::Bytea: return bytea_hex(text, cell.set_blob());
  }
}

void convert_row_into(const std::vector<ColumnKind>& kinds, const pg::Result& result, int row,
                      std::vector<CellValue>& cells) {
  cells.resize(kinds.size(), CellValue::null());
  std::string scratch;
  for (std::size_t c = 0; c < kinds.size(); ++c) {
    const int column = static_cast<int>(c);
    const std::string_view text = result.text(row, column);
    // Only an empty value can be NULL; asking libpq for every cell costs a call each.
    const bool null = text.empty() && result.is_null(row, column);
    convert_into(kinds[c], text, null, cells[c], scratch);
  }
}

std::vector<CellValue> convert_row(const std::vector<ColumnKind>& kinds, const pg::Result& result,
                                   int row) {
  std::vector<CellValue> cells;
  convert_row_into(kinds, result, row, cells);
  return cells;
}

}  // namespace

std::string float_text(float value) { return shortest_positional(value); }
std::string float_text(double value) { return shortest_positional(value); }

std::vector<CellValue> row_to_cells(const pg::Result& result, int row) {
  return convert_row(column_kinds(result), result, row);
}

RowConverter::RowConverter(const pg::Result& description) : kinds_(column_kinds(description)) {}

RowConverter::RowConverter(const std::vector<pg::Oid>& types) {
  kinds_.reserve(types.size());
  for (const pg::Oid type : types) kinds_.push_back(column_kind(type));
}

void RowConverter::convert(const pg::Result& result, int row, std::vector<CellValue>& cells) const {
  convert_row_into(kinds_, result, row, cells);
}

void RowConverter::convert(const pg::CopyTextRow& row, std::vector<CellValue>& cells) const {
  cells.resize(kinds_.size(), CellValue::null());
  std::string scratch;
  for (std::size_t c = 0; c < kinds_.size(); ++c)
    convert_into(kinds_[c], row.text(c), row.is_null(c), cells[c], scratch);
}

RowTexts::RowTexts(const pg::Result& description)
    : kinds_(column_kinds(description)), texts_(kinds_.size()), scratch_(kinds_.size()) {}

std::span<const std::string_view> RowTexts::texts(const pg::Result& result, int row) {
  for (std::size_t c = 0; c < kinds_.size(); ++c) {
    const int column = static_cast<int>(c);
    const std::string_view text = result.text(row, column);
    std::string_view& shown = texts_[c];
    if (text.empty() && result.is_null(row, column)) {
      shown = "null";
      continue;
    }
    switch (kinds_[c]) {
      case ColumnKind::ServerText: shown = text; break;
      case ColumnKind::Float4: shown = float_display<float>(text, scratch_[c]); break;
      case ColumnKind::Float8: shown = float_display<double>(text, scratch_[c]); break;
      case ColumnKind::Bool: shown = text == "t" ? "true" : "false"; break;
      case ColumnKind::Bytea: shown = "[Blob]"; break;
    }
  }
  return texts_;
}

std::vector<std::string> result_column_names(const pg::Result& result) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(result.column_count()));
  for (int c = 0; c < result.column_count(); ++c) names.emplace_back(result.column_name(c));
  return names;
}

QueryResult to_query_result(const pg::Result& result) {
  QueryResult out;
  const int rows = result.row_count();
  if (rows == 0) return out;
  out.columns = result_column_names(result);
  const std::vector<ColumnKind> kinds = column_kinds(result);
  out.rows.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) out.rows.push_back(convert_row(kinds, result, r));
  return out;
}

}  // namespace fw
