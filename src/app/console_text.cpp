#include "app/console_text.hpp"

#include <atomic>

#include "app/unicode_text.hpp"
#include "platform/utf8/utf8.hpp"

namespace fw {

namespace {

std::atomic<std::uint64_t> write_count{0};

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

bool is_console_control(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

std::string console_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Char ch = utf8::decode_replacing(text, pos);
    const std::string_view bytes = text.substr(pos, ch.size);
    pos += ch.size;
    if (ch.code_point == U'\n') {
      out += '\n';
    } else if (ch.code_point == U'\t') {
      // The client library indents its continuation lines with one: a blank says the same.
      out += ' ';
    } else if (is_bidi_control(ch.code_point)) {
      continue;
    } else if (is_console_control(ch.code_point) || ch.code_point == utf8::REPLACEMENT_CHARACTER) {
      // A bad byte is replaced too: a terminal reading 8-bit controls would take 0x9B for CSI.
      out += REPLACEMENT;
    } else {
      out += bytes;
    }
  }
  return out;
}

void write_console(std::FILE* out, std::string_view text) {
  const std::string clean = console_text(text);
  std::fwrite(clean.data(), 1, clean.size(), out);
  std::fflush(out);
  write_count.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t console_write_count() noexcept { return write_count.load(std::memory_order_relaxed); }

}  // namespace fw
