/*
 * Checks whether a Host value or an absolute-form authority names loopback, splitting off and
 * validating an optional port.
 */
#include "platform/http/host.hpp"

#include "platform/http/text.hpp"

namespace fw::http {

namespace {

// At most five digits keeps `value` below 100000, so it cannot overflow; "99999" still fails the
// 65535 bound.
bool is_port(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return false;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  std::string_view name = host;
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    // Keeps the brackets: "[::1]:8080" gives name "[::1]" and rest ":8080".
    name = host.substr(0, close + 1);
  } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
  }
  std::string_view rest = host.substr(name.size());
  // Anything after the name must be ':' and a port, so "[::1]x" and "localhost:" fail.
  if (!rest.empty()) {
    if (rest.front() != ':' || !is_port(rest.substr(1))) return false;
  }
  return name == "127.0.0.1" || name == "[::1]" || iequals(name, "localhost");
}

std::optional<std::string_view> target_authority(std::string_view target) {
  if (target.starts_with('/')) return std::nullopt;
  const auto scheme = target.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(scheme + 3);
  // Userinfo stays in: "user@127.0.0.1" is not a host this check accepts.
  return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace fw::http
