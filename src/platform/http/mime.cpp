/*
 * Maps the extension of a path's last segment to a media type by case-insensitive lookup in a
 * fixed table, with "application/octet-stream" as the fallback.
 */
#include "platform/http/mime.hpp"

#include "platform/http/text.hpp"

#include <utility>

namespace fw::http {

std::string_view mime_type(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> TYPES[] = {
      {"css", "text/css"},          {"csv", "text/csv"},         {"gif", "image/gif"},
      {"htm", "text/html"},         {"html", "text/html"},       {"ico", "image/x-icon"},
      {"jpeg", "image/jpeg"},       {"jpg", "image/jpeg"},       {"js", "text/javascript"},
      {"json", "application/json"}, {"map", "application/json"}, {"mjs", "text/javascript"},
      {"otf", "font/otf"},          {"png", "image/png"},        {"svg", "image/svg+xml"},
      {"ttf", "font/ttf"},          {"txt", "text/plain"},       {"wasm", "application/wasm"},
      {"webp", "image/webp"},       {"woff", "font/woff"},       {"woff2", "font/woff2"},
      {"xml", "text/xml"},
  };
  // Only the last segment counts, so "a.d/file" has no extension.
  auto last = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  auto dot = last.rfind('.');
  // A leading dot is not an extension: ".css" maps to octet-stream. "a.tar.gz" uses "gz".
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  auto extension = last.substr(dot + 1);
  for (const auto& [ext, type] : TYPES)
    if (iequals(ext, extension)) return type;
  return "application/octet-stream";
}

}  // namespace fw::http
