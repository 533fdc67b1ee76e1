#pragma once

#include <string_view>

namespace fw::http {

// Media type for the extension of a path's last segment ("text/css" for "a/b.css");
// "application/octet-stream" when there is no extension or it is not known.
std::string_view mime_type(std::string_view path);

}  // namespace fw::http
