#pragma once
// A plain-text writer for the desktop's regular clipboard (the CLIPBOARD selection, never
// PRIMARY). Open it once; set_text returns as soon as the text is ours to give, and other
// programs are served from a background thread for as long as the handle lives. The last
// text stays on the clipboard after the handle (and the program) ended, until another
// program copies: wl-copy serves it from its own process, and so does the X11 backend.
//
// Backends, tried in this order by open():
//   - X11 through libxcb when DISPLAY is set and the server answers (also XWayland);
//   - wl-copy when WAYLAND_DISPLAY is set and wl-copy is on PATH;
//   - otherwise no clipboard: open() gives nullptr.
//
// Writes to a server or a helper that has gone fail with EPIPE: the process ignores
// SIGPIPE from its start (term::set_signal_dispositions), and the serving thread takes
// signals like any other thread (every handler is async-signal-safe).
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fw::clipboard {

// A failed clipboard write. what() is the description meant for users.
class Error : public std::runtime_error {
 public:
  enum class Kind {
    ConnectionLost,  // the display server went away
    Refused,         // the server gave the selection to someone else
    Timeout,         // the server did not answer in time
    CommandFailed,   // the helper program (wl-copy) failed
    Unknown,         // anything else; described with its cause
  };

  Error(Kind kind, const std::string& description);
  // "Unknown error while interacting with the clipboard: " followed by the cause.
  static Error unknown(const std::string& cause);

  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // Puts the text (UTF-8, may be empty) on the clipboard, replacing what it held. Does
  // not wait for any other program to read it. Safe to call from any thread.
  // Throws Error when the write fails.
  virtual void set_text(std::string_view text) = 0;

  // "X11" or "wl-copy".
  virtual std::string_view backend_name() const noexcept = 0;

 protected:
  Clipboard() = default;
};

using Handle = std::unique_ptr<Clipboard>;

// Opens the clipboard from the process environment; nullptr when there is none to use.
// Never throws. Destroying the handle stops its thread; the text it left on the
// clipboard goes on being served from a process of its own.
Handle open();

}  // namespace fw::clipboard
