#pragma once
// Turns the bytes a terminal sends into events. Pure: no I/O, no clock.
//
// A lone Esc and the start of an escape sequence look the same until more
// bytes arrive, so decoding takes a flag saying whether more input may still
// be on its way; the reader sets it false once the terminal has gone quiet.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/term/keys.hpp"

namespace fw::term {

enum class DecodeStatus : unsigned char {
  Event,       // `event` holds the decoded event, `consumed` bytes used
  Incomplete,  // the bytes are the start of something longer: wait for more
  Skip,        // `consumed` bytes are not an event we report (dropped)
  PasteStart,  // `consumed` bytes are the marker before a bracketed paste's text
};

struct Decoded {
  DecodeStatus status = DecodeStatus::Incomplete;
  std::size_t consumed = 0;
  std::optional<Event> event;
};

// Decodes the first event at the start of `input`. With more_may_follow
// false, an unfinished prefix is settled: "\x1b" alone is Esc, "\x1b[" is
// Alt+[, an unfinished longer sequence is dropped; Incomplete then only comes
// back for empty input.
Decoded decode_event(std::string_view input, bool more_may_follow);

// Keeps the bytes of split reads until they make whole events.
//
// A bracketed paste is one PasteEvent once its end marker has come. Its text is taken
// out of the pending bytes as they arrive, so a paste of any length costs each byte once.
// A paste whose end marker never comes (lost on the way, or a start marker typed by
// hand) ends when the input goes quiet (more_may_follow false): what came so far is
// the paste, and what follows is keys again.
class KeyDecoder {
 public:
  void feed(std::string_view bytes) { pending_.append(bytes); }
  // The next whole event, skipping dropped bytes; nullopt when more bytes are
  // needed (or none are left).
  std::optional<Event> next(bool more_may_follow);
  bool has_pending() const { return !pending_.empty() || in_paste_; }
  // Inside a bracketed paste, before its end marker.
  bool in_paste() const { return in_paste_; }

 private:
  // Moves paste text out of pending_[pos, ...); the paste event when it is complete.
  std::optional<Event> take_paste(std::size_t& pos, bool more_may_follow);

  std::string pending_;
  bool in_paste_ = false;
  std::string paste_;  // the paste's bytes so far
};

}  // namespace fw::term
