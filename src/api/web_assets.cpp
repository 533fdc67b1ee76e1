/*
 * Keeps its own copy of the asset list, sorted by path, so each lookup is a binary search. The
 * embedded table is built once on first use.
 */
#include "api/web_assets.hpp"

#include <algorithm>
#include <string>

namespace fw::api {

WebAssets::WebAssets(std::span<const WebAsset> entries) : entries_(entries.begin(), entries.end()) {
  std::sort(entries_.begin(), entries_.end(),
            [](const WebAsset& a, const WebAsset& b) { return a.path < b.path; });
}

const WebAssets& WebAssets::embedded() {
  // A function-local static: it is built on the first call, and later calls return the same
  // object.
  static const WebAssets assets(embedded_web_assets());
  return assets;
}

std::optional<std::string_view> WebAssets::get(std::string_view path) const {
  std::string key(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const WebAsset& e, const std::string& k) { return e.path < k; });
  // lower_bound gives the first entry not below the key, so equality must still be checked. E.g.
  // key "a" lands on "a.js" and is not found.
  if (it == entries_.end() || it->path != key) return std::nullopt;
  return it->bytes;
}

}  // namespace fw::api
