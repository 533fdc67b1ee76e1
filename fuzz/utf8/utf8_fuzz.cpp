// The UTF-8 reader against the harnesses' own strict decoder: the same verdict on every
// text, the same characters on well-formed ones, and a walk that always moves on.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fuzz_check.hpp"
#include "platform/utf8/utf8.hpp"

// decode_strict gives no value for malformed text; on well-formed text its characters are indexed
// by `index`, which counts the sequences this walk has read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto oracle = fuzz::decode_strict(text);
  FUZZ_CHECK(utf8::is_valid(text) == oracle.has_value());

  std::size_t pos = 0, index = 0;
  std::string rebuilt;
  while (pos < text.size()) {
    // Each step reads from `pos` and checks that a sequence is 1 to 4 bytes and never runs past
    // the text.
    const utf8::Sequence s = utf8::read(text, pos);
    FUZZ_CHECK(s.size >= 1 && s.size <= 4 && pos + s.size <= text.size());
    if (s.form == utf8::Form::whole) {
      std::string encoded;
      utf8::append(encoded, s.code_point);
      FUZZ_CHECK(encoded == text.substr(pos, s.size));
      rebuilt += encoded;
      if (oracle) FUZZ_CHECK((*oracle)[index].value == s.code_point);
    } else {
      // Any form other than whole must come from text the oracle rejects, and it stands for the
      // replacement character.
      FUZZ_CHECK(!oracle && s.code_point == utf8::REPLACEMENT_CHARACTER);
      // A cut_off sequence is a truncated tail that must reach the end of the text; any other
      // broken form covers a single byte.
      if (s.form == utf8::Form::cut_off)
        FUZZ_CHECK(pos + s.size == text.size());
      else
        FUZZ_CHECK(s.size == 1);
      // A broken sequence's first byte is copied as is, so `rebuilt` equals the input only if
      // every byte is visited once.
      rebuilt += text[pos];
    }
    const utf8::Char c = utf8::decode_replacing(text, pos);
    // decode_replacing must agree on the step: the whole sequence for a well-formed character, one
    // byte for anything else.
    FUZZ_CHECK(c.size == (s.form == utf8::Form::whole ? s.size : 1));
    // A cut-off tail is stepped one byte at a time, so each of its later bytes is read again as
    // the start of its own sequence.
    pos += s.form == utf8::Form::cut_off ? 1 : s.size;
    ++index;
  }
  FUZZ_CHECK(rebuilt == text);
  // On well-formed text, decode_all_replacing must yield as many characters as the oracle.
  if (oracle) FUZZ_CHECK(utf8::decode_all_replacing(text).size() == oracle->size());
  return 0;
}
