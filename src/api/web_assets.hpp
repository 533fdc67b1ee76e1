#pragma once
// The web client's built files, compiled into the program.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fw::api {

struct WebAsset {
  std::string_view path;  // relative, "/" separated, e.g. "assets/index-1a2b.js"
  std::string_view bytes;
};

class WebAssets {
 public:
  explicit WebAssets(std::span<const WebAsset> entries);

  // The table filled at build time from the client's build output (may be empty).
  static const WebAssets& embedded();

  // The bytes at `path` (backslashes read as slashes), exact and case-sensitive.
  std::optional<std::string_view> get(std::string_view path) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<WebAsset> entries_;  // sorted by path, byte order
};

// Defined by the generated source of the build.
std::span<const WebAsset> embedded_web_assets();

}  // namespace fw::api
