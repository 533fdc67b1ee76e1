// The terminal key decoder on arbitrary bytes. Checks that decoding always makes
// progress and never reads past its input, that every character key holds a Unicode
// scalar value, and that the events do not depend on how the bytes were split into
// reads (the first two bytes choose the read sizes), overlong garbage sequences aside.
#include "platform/term/key_decoder.hpp"

#include "common/fuzz_check.hpp"

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace {

void check_decoded(std::string_view in, bool more) {
  const fw::term::Decoded d = fw::term::decode_event(in, more);
  FUZZ_CHECK(d.consumed <= in.size());
  switch (d.status) {
    case fw::term::DecodeStatus::Incomplete:
      FUZZ_CHECK(d.consumed == 0 && !d.event);
      FUZZ_CHECK(more || in.empty());
      break;
    case fw::term::DecodeStatus::Skip: FUZZ_CHECK(d.consumed >= 1 && !d.event); break;
    case fw::term::DecodeStatus::Event: FUZZ_CHECK(d.consumed >= 1 && d.event); break;
    case fw::term::DecodeStatus::PasteStart: FUZZ_CHECK(d.consumed >= 1 && !d.event); break;
  }
}

void check_event(const fw::term::Event& e) {
  if (const auto* k = std::get_if<fw::term::KeyEvent>(&e)) {
    if (k->code.key == fw::term::Key::Char) {
      const char32_t c = k->code.ch;
      FUZZ_CHECK(c <= 0x10FFFF);
      FUZZ_CHECK(c < 0xD800 || c > 0xDFFF);
    }
  }
}

// All events of `bytes` delivered in reads of the given sizes, then settled as the
// reader does once the terminal has gone quiet.
std::vector<fw::term::Event> decode_in_reads(std::string_view bytes, std::size_t a, std::size_t b) {
  fw::term::KeyDecoder decoder;
  std::vector<fw::term::Event> events;
  bool first = true;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), first ? a : b);
    first = !first;
    decoder.feed(bytes.substr(0, n));
    bytes.remove_prefix(n);
    while (auto e = decoder.next(true)) events.push_back(*e);
  }
  for (std::size_t guard = 0; decoder.has_pending(); ++guard) {
    auto e = decoder.next(false);
    FUZZ_CHECK(e || !decoder.has_pending());  // settling never leaves bytes stuck
    if (e) events.push_back(*e);
    FUZZ_CHECK(guard < 1000000);
  }
  return events;
}

// A control sequence longer than the decoder's limit: what it drops of it depends on
// where the reads ended, by design (it must not wait for such a run to end).
bool has_overlong_sequence(std::string_view in) {
  for (std::size_t at = in.find("\x1b["); at != std::string_view::npos;
       at = in.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x20 &&
           static_cast<unsigned char>(in[i]) <= 0x3F)
      ++i;
    if (i - at >= 64) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t a = data[0] % 17 + 1;
  const std::size_t b = data[1] % 17 + 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  for (std::size_t pos = 0; pos < input.size() && pos < 256; ++pos) {
    check_decoded(input.substr(pos), true);
    check_decoded(input.substr(pos), false);
  }

  const auto whole = decode_in_reads(input, input.size() + 1, input.size() + 1);
  for (const auto& e : whole) check_event(e);
  const auto split = decode_in_reads(input, a, b);
  if (!has_overlong_sequence(input)) FUZZ_CHECK(whole == split);
  return 0;
}
