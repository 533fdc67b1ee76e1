#pragma once

// Which Host a request names, for a server that answers only requests meant for this
// machine's loopback interface: a page on another site that makes its own name resolve
// to 127.0.0.1 still sends that name as Host, so the name (not the address the bytes
// came to) tells such requests apart.

#include <optional>
#include <string_view>

namespace fw::http {

// "127.0.0.1", "localhost" (any letter case) or "[::1]", alone or with ":" and a port
// (1 to 5 digits, at most 65535). Nothing else: no other loopback spelling, no trailing
// dot, no empty port.
bool is_loopback_host(std::string_view host);

// The authority of an absolute-form target ("http://a:1/x" gives "a:1"), which stands in
// for the Host header; nothing for the origin form ("/x").
std::optional<std::string_view> target_authority(std::string_view target);

}  // namespace fw::http
