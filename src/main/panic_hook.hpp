#pragma once

namespace fw {

// Puts a hook in front of the current panic hook that first gives the terminal
// back (raw mode off, normal screen on standard output), then hands over to it.
void install_panic_hook();

}  // namespace fw
