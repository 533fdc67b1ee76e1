/*
 * Reads a JSON body into required string fields by streaming SAX events through `RecordReader`.
 * The reader tracks nesting depth and accepts a top-level object keyed by field names or an array
 * of the fields in order. The first fault stops the parse and is kept as a status and a message.
 * `check_json_request` vets the media type and body state before parsing, and `reject_json` turns
 * a failed reading into a 400 or 422 Rejection.
 */
#include "platform/http/json_body.hpp"

#include "platform/http/response.hpp"
#include "platform/http/text.hpp"

#include <nlohmann/json.hpp>

namespace fw::http {

namespace {

using json = nlohmann::json;

// Streams the document and stops at the first thing that cannot be the record, so
// the message is about the first fault in reading order.
class RecordReader : public nlohmann::json_sax<json> {
 public:
  RecordReader(std::string_view record, std::span<const std::string_view> fields)
      : record_(record), fields_(fields), values_(fields.size()) {}

  bool null() override { return scalar("null", nullptr); }
  bool boolean(bool v) override {
    return scalar(v ? "boolean `true`" : "boolean `false`", nullptr);
  }
  bool number_integer(number_integer_t v) override {
    return scalar("integer `" + std::to_string(v) + "`", nullptr);
  }
  bool number_unsigned(number_unsigned_t v) override {
    return scalar("integer `" + std::to_string(v) + "`", nullptr);
  }
  bool number_float(number_float_t, const string_t& s) override {
    return scalar("floating point `" + s + "`", nullptr);
  }
  bool string(string_t& v) override { return scalar("string \"" + v + "\"", &v); }
  bool binary(binary_t&) override { return scalar("byte array", nullptr); }

  bool start_object(std::size_t) override {
    // Depth 0 fixes the mode for the whole document. At depth 1 the container is a member value,
    // refused only if it belongs to a field. Deeper containers pass unread.
    bool ok = depth_ == 0   ? (mode_ = Mode::object, true)
              : depth_ == 1 ? member("map", nullptr)
                            : true;
    ++depth_;
    return ok;
  }
  bool start_array(std::size_t) override {
    bool ok = depth_ == 0   ? (mode_ = Mode::array, true)
              : depth_ == 1 ? member("sequence", nullptr)
                            : true;
    ++depth_;
    return ok;
  }
  // Closing the top-level container checks that the record is complete.
  bool end_object() override { return --depth_ == 0 ? finish() : true; }
  bool end_array() override { return --depth_ == 0 ? finish() : true; }

  bool key(string_t& k) override {
    // Only top-level keys count. `pending_` is reset so that an unknown key's value is skipped.
    if (depth_ != 1) return true;
    pending_ = -1;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i] != k) continue;
      // The second key in {"sql":"a","sql":"b"} fails here.
      if (values_[i]) return fail(422, "duplicate field `" + k + "`");
      pending_ = static_cast<int>(i);
    }
    return true;
  }

  // Every parse failure, including a truncated body, becomes a 400.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string_view message = e.what();
    if (message.starts_with('[')) {
      auto close = message.find("] ");
      if (close != std::string_view::npos) message.remove_prefix(close + 2);
    }
    return fail(400, std::string(message));
  }

  JsonReading result() {
    JsonReading r;
    r.status = status_;
    r.error = error_;
    // Values are unwrapped only on success, where `finish` has checked that each field is set.
    if (status_ == 0)
      for (auto& v : values_) r.values.push_back(std::move(*v));
    return r;
  }

 private:
  enum class Mode { none, object, array };

  bool scalar(const std::string& what, std::string* text) {
    // A top-level 5 gives "invalid type: integer `5`, expected struct QueryRequest".
    if (depth_ == 0) return fail(422, "invalid type: " + what + ", expected " + expected());
    if (depth_ == 1) return member(what, text);
    return true;
  }

  // A value directly inside the top-level object or array.
  bool member(const std::string& what, std::string* text) {
    int index;
    if (mode_ == Mode::object) {
      // `exchange` clears the pending index, so a later value is never written to this field
      // again.
      index = std::exchange(pending_, -1);
      if (index < 0) return true;
    } else {
      index = static_cast<int>(elements_++);
      // A third element for two fields is a 400 "trailing characters". The check comes before the
      // write, so `index` stays in range.
      if (elements_ > fields_.size()) return fail(400, "trailing characters");
    }
    // Only string events pass `text`.
    if (!text) return fail(422, "invalid type: " + what + ", expected a string");
    values_[static_cast<std::size_t>(index)] = std::move(*text);
    return true;
  }

  bool finish() {
    if (mode_ == Mode::object) {
      for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!values_[i]) return fail(422, "missing field `" + std::string(fields_[i]) + "`");
    } else if (elements_ < fields_.size()) {
      return fail(422, "invalid length " + std::to_string(elements_) + ", expected " + expected() +
                           " with " + std::to_string(fields_.size()) +
                           (fields_.size() == 1 ? " element" : " elements"));
    }
    return true;
  }

  std::string expected() const { return "struct " + std::string(record_); }

  // Keeps only the first failure; returning false stops `sax_parse`.
  bool fail(unsigned status, std::string message) {
    if (status_ == 0) {
      status_ = status;
      error_ = std::move(message);
    }
    return false;
  }

  std::string_view record_;
  std::span<const std::string_view> fields_;
  std::vector<std::optional<std::string>> values_;
  Mode mode_ = Mode::none;
  int depth_ = 0;
  int pending_ = -1;
  std::size_t elements_ = 0;
  unsigned status_ = 0;
  std::string error_;
};

}  // namespace

JsonReading read_json_record(std::string_view body, std::string_view record,
                             std::span<const std::string_view> fields) {
  RecordReader reader(record, fields);
  // Strict parsing refuses bytes after the value; comments are not allowed.
  json::sax_parse(body.begin(), body.end(), &reader, nlohmann::json::input_format_t::json, true,
                  false);
  return reader.result();
}

bool is_json_media_type(std::optional<std::string_view> content_type) {
  if (!content_type) return false;
  std::string_view type = *content_type;
  // Parameters are dropped: "application/json; charset=utf-8" is read as "application/json".
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  auto slash = type.find('/');
  if (slash == std::string_view::npos) return false;
  auto main = type.substr(0, slash);
  auto sub = type.substr(slash + 1);
  if (!iequals(main, "application")) return false;
  if (iequals(sub, "json")) return true;
  // "application/vnd.api+json" passes; the size test refuses a bare "+json".
  return sub.size() > 5 && iequals(sub.substr(sub.size() - 5), "+json");
}

void check_json_request(const Request& request) {
  // The media type is checked first, so a wrong type with an oversized body gives 415.
  if (!is_json_media_type(request.header("content-type")))
    throw Rejection(text("Expected request with `Content-Type: application/json`", 415));
  if (request.body_state == BodyState::too_large)
    throw Rejection(text("Failed to buffer the request body: length limit exceeded", 413));
  if (request.body_state == BodyState::failed)
    throw Rejection(text("Failed to buffer the request body: " + request.body_error, 400));
}

void reject_json(const JsonReading& reading) {
  // Only parse failures are 400; any other failure is 422.
  if (reading.status == 400)
    throw Rejection(text("Failed to parse the request body as JSON: " + reading.error, 400));
  throw Rejection(
      text("Failed to deserialize the JSON body into the target type: " + reading.error, 422));
}

}  // namespace fw::http
