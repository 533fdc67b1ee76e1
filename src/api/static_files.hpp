#pragma once
// The router's fallback: the embedded web client, with its page for every other path.
#include <string_view>

#include "api/web_assets.hpp"
#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

namespace fw::api {

// Served in place of index.html by a build made without the web client.
extern const std::string_view BUILT_IN_PAGE;

http::Response serve_static(const WebAssets& assets, const http::Request& request);

}  // namespace fw::api
