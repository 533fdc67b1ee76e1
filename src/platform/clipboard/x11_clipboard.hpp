#pragma once
// The X11 backend: owns the CLIPBOARD selection from a window of its own and answers
// conversion requests (TARGETS, TIMESTAMP, UTF8_STRING, STRING, TEXT, text/plain,
// MULTIPLE) from a background thread; texts too large for one request go out with the
// INCR protocol.
// When the clipboard is closed while its text is on the clipboard, a clipboard manager
// that runs is asked to keep a copy (SAVE_TARGETS); without one, a process of its own
// goes on serving the text until another program copies.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clipboard/clipboard.hpp"

namespace fw::clipboard::detail {

// A clipboard on the given X display; nullptr when the server cannot be reached.
Handle open_x11(const char* display);

// For tests: runs on the serving thread with each event's type before the event is
// handled, so a test can make that thread fail. nullptr (the default) runs nothing.
using EventProbe = void (*)(std::uint8_t event_type);
void set_event_probe(EventProbe probe);

// The text as ISO 8859-1 for the STRING target: characters beyond it, and bytes that are
// not valid UTF-8, become "?".
std::string utf8_to_latin1(std::string_view text);

}  // namespace fw::clipboard::detail
