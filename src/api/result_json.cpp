/*
 * Writes each result set straight into the caller's string as rows arrive. Three flags track the
 * commas between results and between rows, and whether the columns array and the rows opener are
 * written yet. Calls run begin_result, then columns, then the rows, then end_result.
 */
#include "api/result_json.hpp"

#include "api/json_text.hpp"

namespace fw::api {

ResultJson::ResultJson(std::string& out, std::string middle, std::string tail)
    : out_(out), middle_(std::move(middle)), tail_(std::move(tail)) {}

void ResultJson::begin_result() {
  // A comma goes before every result but the first, so the results form one list inside the
  // caller's array.
  if (!first_result_) out_ += ',';
  first_result_ = false;
  rows_open_ = false;
  first_row_ = true;
  out_ += '{';
}

void ResultJson::open_rows(const std::vector<std::string>& names) {
  out_ += "\"columns\":[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out_ += ',';
    append_json_string(out_, names[i]);
  }
  out_ += "],";
  out_ += middle_;
  out_ += "\"rows\":[";
  rows_open_ = true;
}

void ResultJson::columns(const std::vector<std::string>& names) { open_rows(names); }

void ResultJson::row(std::span<const std::string_view> texts) {
  if (!first_row_) out_ += ',';
  first_row_ = false;
  out_ += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out_ += ',';
    append_json_string(out_, texts[i]);
  }
  out_ += ']';
}

void ResultJson::end_result() {
  // A result that reported no columns still gets "columns":[] and the middle members, so every
  // object has the same keys.
  if (!rows_open_) open_rows({});
  out_ += ']';
  out_ += tail_;
  out_ += '}';
}

}  // namespace fw::api
