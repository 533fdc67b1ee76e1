#pragma once
// The Wayland backend without XWayland: each text is handed to wl-copy on its standard
// input; wl-copy forks its own server that keeps offering it.
#include <optional>
#include <string>

#include "platform/clipboard/clipboard.hpp"

namespace fw::clipboard::detail {

// The first executable `name` in the absolute PATH entries.
std::optional<std::string> find_program(const std::string& name);

// A clipboard that runs wl-copy from PATH; nullptr when wl-copy is not installed.
Handle open_wl_copy();

}  // namespace fw::clipboard::detail
