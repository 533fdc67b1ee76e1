/*
 * Chooses a clipboard backend from the environment: X11 when DISPLAY is set, then wl-copy when
 * WAYLAND_DISPLAY is set. Any failure gives no clipboard instead of an error.
 */
#include "platform/clipboard/clipboard.hpp"

#include <cstdlib>
#include <exception>

#include "platform/clipboard/wl_copy_clipboard.hpp"
#include "platform/clipboard/x11_clipboard.hpp"

namespace fw::clipboard {

Error::Error(Kind kind, const std::string& description)
    : std::runtime_error(description), kind_(kind) {}

Error Error::unknown(const std::string& cause) {
  return Error(Kind::Unknown, "Unknown error while interacting with the clipboard: " + cause);
}

namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable is treated as unset.
  return value && *value ? value : nullptr;
}

}  // namespace

Handle open() {
  try {
    if (const char* display = env("DISPLAY")) {
      if (auto x11 = detail::open_x11(display)) return x11;
    }
    if (env("WAYLAND_DISPLAY")) {
      if (auto wl = detail::open_wl_copy()) return wl;
    }
  } catch (const std::exception&) {
    // No clipboard is a normal outcome; the caller works on without one.
  }
  // Reached when neither variable is set, when a backend returns nothing, or when a backend threw.
  return nullptr;
}

}  // namespace fw::clipboard
