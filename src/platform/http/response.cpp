/*
 * Builds Response values and finds their headers. The text and json helpers go through bytes,
 * which puts content-type first in an otherwise empty header list. header and set_header both
 * compare names case-insensitively, so a header set twice under different casing stays one entry.
 * attachment makes a Content-Disposition value in two passes over the name: a quoted ASCII form,
 * then a percent-encoded UTF-8 form.
 */
#include "platform/http/response.hpp"

#include "platform/http/text.hpp"
#include "platform/utf8/utf8.hpp"

#include <nlohmann/json.hpp>

namespace fw::http {

std::optional<std::string_view> Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (iequals(key, name)) return std::string_view(value);
  return std::nullopt;
}

// Only the first entry with a matching name is replaced, and it keeps its place, so the send order
// stays the same; later duplicates are left as they are.
Response& Response::set_header(std::string name, std::string value) {
  for (auto& [key, old] : headers) {
    if (iequals(key, name)) {
      old = std::move(value);
      return *this;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Response text(std::string body, unsigned status) {
  return bytes(std::move(body), std::string(TEXT_PLAIN), status);
}

Response json(const nlohmann::json& value, unsigned status) {
  // No indentation, and non-ASCII text stays raw UTF-8; the replace handler swaps invalid UTF-8
  // for a replacement character instead of throwing.
  return bytes(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
               std::string(APPLICATION_JSON), status);
}

Response bytes(std::string body, std::string content_type, unsigned status) {
  Response r;
  r.status = status;
  r.headers.emplace_back("content-type", std::move(content_type));
  r.body = std::move(body);
  return r;
}

Response empty(unsigned status) {
  Response r;
  r.status = status;
  return r;
}

std::string attachment(std::string_view filename) {
  // The quoted form carries ASCII only: quotes and backslashes escaped, anything a
  // header cannot hold (controls, DEL) or that is not ASCII replaced by '_'.
  std::string plain;
  bool ascii = true;
  for (unsigned char c : filename) {
    if (c == '"' || c == '\\') {
      plain += '\\';
      plain += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      plain += '_';
    } else if (c >= 0x80) {
      ascii = false;
      // One '_' per character, not per byte.
      if ((c & 0xc0) != 0x80) plain += '_';
    } else {
      plain += static_cast<char>(c);
    }
  }
  std::string value = "attachment; filename=\"" + plain + "\"";
  // A name that is not valid UTF-8 gets only the quoted form, since filename* declares UTF-8.
  if (!ascii && utf8::is_valid(filename)) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    value += "; filename*=UTF-8''";
    for (unsigned char c : filename) {
      // attr-char of RFC 8187; everything else percent-encoded.
      bool keep =
          (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
      if (keep) {
        value += static_cast<char>(c);
      } else {
        value += '%';
        // The high nibble comes first: byte 0xC3 becomes "%C3" and a space becomes "%20".
        value += HEX[c >> 4];
        value += HEX[c & 0x0f];
      }
    }
  }
  return value;
}

}  // namespace fw::http
